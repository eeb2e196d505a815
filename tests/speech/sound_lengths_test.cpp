// The lengths of pieces said before: found only for the very same piece (text, kind, every
// attribute, the voice), and bounded in pieces and in characters.

#include "speech/sound_lengths.h"

#include <gtest/gtest.h>

namespace {

speech::Piece spoken(const QString& text)
{
    speech::Piece piece;
    piece.text = text;
    return piece;
}

} // namespace

TEST(SoundLengths, OnlyTheSamePieceWithTheSameAttributesAndVoiceIsFound)
{
    speech::SoundLengths lengths;
    const speech::Piece said = spoken(QStringLiteral("你好"));
    lengths.remember(said, 11025);
    ASSERT_EQ(lengths.find(said), 11025);

    using Change = void (*)(speech::Piece&);
    const std::pair<const char*, Change> others[] = {
        {"another text", [](speech::Piece& p) { p.text = QStringLiteral("你好吗"); }},
        {"a tone of that name", [](speech::Piece& p) { p.kind = speech::Piece::Kind::Tone; }},
        {"volume", [](speech::Piece& p) { p.settings.volume = 8; }},
        {"speed", [](speech::Piece& p) { p.settings.speed = 10; }},
        {"pitch", [](speech::Piece& p) { p.settings.pitch = 2; }},
        {"voice", [](speech::Piece& p) { p.settings.voice = 51; }},
        {"numbers", [](speech::Piece& p) { p.settings.numbers = speech::VoiceSettings::Numbers::Digits; }},
        {"prompt tones", [](speech::Piece& p) { p.settings.promptTones = false; }},
    };
    for (const auto& [name, change] : others) {
        speech::Piece other = said;
        change(other);
        EXPECT_FALSE(lengths.find(other)) << name;
    }
    speech::Piece pause;
    pause.kind = speech::Piece::Kind::Pause;
    pause.pauseMs = 100;
    lengths.remember(pause, 2205);
    pause.pauseMs = 200;
    EXPECT_FALSE(lengths.find(pause)) << "a pause of another length";
}

TEST(SoundLengths, TheLeastRecentlyUsedMakeRoomWithinBothBounds)
{
    speech::SoundLengths lengths;
    const auto numbered = [](std::size_t i) { return spoken(QStringLiteral("第%1句").arg(i)); };
    for (std::size_t i = 0; i < speech::SoundLengths::kMaxPieces; ++i)
        lengths.remember(numbered(i), qint64(i));
    ASSERT_EQ(lengths.find(numbered(0)), 0); // used again: the newest now
    lengths.remember(numbered(1000), 1000);
    EXPECT_EQ(lengths.size(), speech::SoundLengths::kMaxPieces);
    EXPECT_EQ(lengths.find(numbered(0)), 0);
    EXPECT_FALSE(lengths.find(numbered(1))) << "the one used longest ago made room";
    EXPECT_EQ(lengths.find(numbered(1000)), 1000);

    // Long texts: the characters bound holds before the count does.
    const qsizetype quarter = speech::SoundLengths::kMaxCharacters / 4;
    for (int i = 0; i < 6; ++i)
        lengths.remember(spoken(QString(quarter, QChar(u'一' + i))), i);
    EXPECT_LE(lengths.characters(), speech::SoundLengths::kMaxCharacters);
    EXPECT_FALSE(lengths.find(spoken(QString(quarter, QChar(u'一')))));
    EXPECT_EQ(lengths.find(spoken(QString(quarter, QChar(u'一' + 5)))), 5);

    // A text longer than the whole bound is never kept, and pushes nothing out.
    const std::size_t before = lengths.size();
    lengths.remember(spoken(QString(speech::SoundLengths::kMaxCharacters + 1, QChar(u'长'))), 1);
    EXPECT_EQ(lengths.size(), before);
}
