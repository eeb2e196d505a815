/*
 * Cuts the text of a frame into pieces of speech, tones and pauses while keeping track of the
 * attributes in force. readMarkup() walks the text once: a tag goes to applyTag(), which changes
 * the caller's settings, a tone name becomes a piece of its own while tones are on, and other
 * characters go one by one to PieceBuilder, which decides where a new speech piece begins. Because
 * the settings are changed in place, texts have to be read in the order they arrive.
 */
#include "speech/utterance.h"

#include "protocol/frame.h"
#include "protocol/markup.h"
#include "text/frame_text.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace speech {

namespace {

// ICU's names for the frame's encoding bytes 0..4.

constexpr std::string_view kSentenceEnds = "\n!?;";
const QString kWideSentenceEnds = QStringLiteral("。！？；");

// The table of these serves twice: applyTag() accepts only the numbers listed there and
// voiceVariant() looks up the variant, so a voice added to it works in both.
struct VoiceEntry {
    int voice;
    const char* variant;
};
// Six voices that sound apart: the plain voice and five of espeak's variants, women and men
// alternating so that neighbours in the window's list differ most.
constexpr VoiceEntry kVoices[] = {{3, ""}, {51, "f1"}, {52, "m1"}, {53, "f2"}, {54, "m4"}, {55, "f4"}};

bool isSentenceEnd(QChar c)
{
    // The test against 0x80 comes before the narrowing to char: without it U+0121 would become
    // 0x21 and pass for an exclamation mark.
    return (c.unicode() < 0x80 && kSentenceEnds.find(char(c.unicode())) != std::string_view::npos) ||
           kWideSentenceEnds.contains(c);
}

// The number after the tag's letter, or -1 when the rest is not all digits (or too large).
int tagNumber(QStringView digits)
{
    if (digits.isEmpty() || digits.size() > 6)
        return -1;
    int n = 0;
    for (const QChar c : digits) {
        // isDigit() also accepts digits of other scripts, such as the full-width 5 at U+FF15; the
        // comparison with '9' turns them away.
        if (!c.isDigit() || c.unicode() > u'9')
            return -1;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

// Applies one tag; returns the pause it asks for (ms), or 0.
int applyTag(QStringView body, VoiceSettings& settings)
{
    if (body == u"d") {
        settings = VoiceSettings{};
        return 0;
    }
    const int n = tagNumber(body.sliced(1));
    if (n < 0)
        return 0;
    // A level out of range changes nothing rather than being cut: [v11] leaves the volume as it
    // was, whereas [p90000] below is cut to 60000.
    const auto level = [n](int& field) {
        if (n <= VoiceSettings::kMaxLevel)
            field = n;
    };
    switch (body[0].unicode()) {
    case u'v':
        level(settings.volume);
        break;
    case u's':
        level(settings.speed);
        break;
    case u't':
        level(settings.pitch);
        break;
    case u'm':
        if (std::any_of(std::begin(kVoices), std::end(kVoices),
                        [n](const VoiceEntry& e) { return e.voice == n; }))
            settings.voice = n;
        break;
    case u'x':
        if (n <= 1)
            settings.promptTones = n == 1;
        break;
    case u'n':
        if (n <= 2)
            settings.numbers = VoiceSettings::Numbers(n);
        break;
    case u'p':
        return std::min(n, kMaxPauseMs);
    default:
        break;
    }
    return 0;
}

// A character joins the last piece unless that is no speech, its sentence has ended or its
// settings differ. So "Hi!?" gives "Hi!" and "?". Settings are compared by value: in "a[v7][v5]b",
// begun at volume 5, the b still joins the a.
class PieceBuilder {
public:
    explicit PieceBuilder(std::vector<Piece>& pieces) : m_pieces(pieces) {}

    void speak(QChar c, const VoiceSettings& settings)
    {
        if (m_pieces.empty() || m_pieces.back().kind != Piece::Kind::Speech || m_sentenceClosed ||
            !(m_pieces.back().settings == settings))
            m_pieces.push_back({Piece::Kind::Speech, QString(), 0, settings});
        m_pieces.back().text += c;
        m_sentenceClosed = isSentenceEnd(c);
    }
    void add(Piece piece)
    {
        m_pieces.push_back(std::move(piece));
        m_sentenceClosed = true;
    }

private:
    std::vector<Piece>& m_pieces;
    bool m_sentenceClosed = false;
};

} // namespace

QString decodeText(QByteArrayView bytes, std::uint8_t encoding)
{
    return text::decodeFrameText(bytes, encoding);
}

qsizetype promptToneNameLength(QStringView text)
{
    return markup::promptToneLength(text);
}

std::vector<Piece> readMarkup(QStringView text, VoiceSettings& settings)
{
    std::vector<Piece> pieces;
    PieceBuilder builder(pieces);
    for (qsizetype i = 0; i < text.size();) {
        const QStringView rest = text.sliced(i);
        if (const qsizetype tag = markup::tagLength(rest)) {
            if (const int pauseMs = applyTag(rest.sliced(1, tag - 2), settings); pauseMs > 0)
                builder.add({Piece::Kind::Pause, QString(), pauseMs, settings});
            i += tag;
            continue;
        }
        if (settings.promptTones) {
            if (const qsizetype name = promptToneNameLength(rest)) {
                builder.add({Piece::Kind::Tone, rest.first(name).toString(), 0, settings});
                i += name;
                continue;
            }
        }
        builder.speak(text[i], settings);
        ++i;
    }
    return pieces;
}

bool isSpoken(const std::vector<Piece>& pieces)
{
    return std::any_of(pieces.begin(), pieces.end(),
                       [](const Piece& p) { return p.kind != Piece::Kind::Pause; });
}

const char* voiceVariant(int voice)
{
    const auto entry = std::find_if(std::begin(kVoices), std::end(kVoices),
                                    [voice](const VoiceEntry& e) { return e.voice == voice; });
    // An unknown number gets the same "" as [m3], so the result is never null.
    return entry != std::end(kVoices) ? entry->variant : "";
}

} // namespace speech
