// Reading a frame's text: decoding by the encoding byte, tags, prompt-tone names, sentences.

#include "speech/utterance.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using speech::Piece;
using speech::VoiceSettings;
using Kind = Piece::Kind;

// Spelling the bytes in hex keeps the test input independent of the encoding of this source file.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

TEST(DecodeText, EachEncodingByte)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        std::uint8_t encoding;
        QString text;
    };
    // The odd cases fix what happens to broken input. In 61 C4 the second byte opens a two-byte
    // character that never comes, so it turns into one U+FFFD after the "a". In 4F60597D00 the
    // last byte is half a UTF-16 unit and disappears. An encoding byte of 5 gives an empty text,
    // even though the byte itself would be a readable "a".
    const Case cases[] = {
        {"GB2312", hex("C4E3BAC3"), 0, QStringLiteral("你好")},
        {"GBK, a character outside GB2312", hex("8140") + "a", 1, QStringLiteral("丂a")},
        {"Big5, traditional", hex("A7DAADCCA4A4B0EA"), 2, QStringLiteral("我們中國")},
        {"UTF-16LE", hex("604F7D59"), 3, QStringLiteral("你好")},
        {"UTF-16BE", hex("4F60597D"), 4, QStringLiteral("你好")},
        {"UTF-16: a trailing odd byte is dropped", hex("4F60597D00"), 4, QStringLiteral("你好")},
        {"UTF-16: a surrogate pair", hex("D83DDE00"), 4, QString::fromUcs4(U"\U0001F600")},
        {"a lone lead byte is one unknown character", hex("61C4"), 1, QStringLiteral("a\uFFFD")},
        {"no such encoding", hex("61"), 5, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(speech::decodeText(c.bytes, c.encoding), c.text) << c.name;
}

// Starts from the default settings and lets the caller change only the fields that matter, so that
// an expected piece names just its differences from the defaults.
VoiceSettings with(auto change)
{
    VoiceSettings s;
    change(s);
    return s;
}

TEST(ReadMarkup, TagsSetTheAttributesOfWhatFollowsAndAreNeverSpoken)
{
    const VoiceSettings def;
    struct Case {
        const char* name;
        QString text;
        std::vector<Piece> pieces;
        // What the caller's settings must hold after the whole text, which a tag with no speech
        // behind it changes too: "[v3]" yields no pieces, yet leaves the volume at 3.
        VoiceSettings after;
    };
    // Each expected piece lists its kind, text, pause in milliseconds and the settings in force
    // where it stands. A tag therefore splits the speech around it: "[v10]好[d]好" gives two pieces
    // with the same text, the first at volume 10 and the second at the defaults. A sentence mark
    // stays with the sentence it ends, and so does a line break.
    const Case cases[] = {
        {"plain text", QStringLiteral("你好"), {{Kind::Speech, QStringLiteral("你好"), 0, def}}, def},
        {"volume",
         QStringLiteral("[v1]你好"),
         {{Kind::Speech, QStringLiteral("你好"), 0, with([](auto& s) { s.volume = 1; })}},
         with([](auto& s) { s.volume = 1; })},
        {"speed, pitch and voice at once",
         QStringLiteral("[s10][t0][m54]好"),
         {{Kind::Speech, QStringLiteral("好"), 0, with([](auto& s) {
               s.speed = 10;
               s.pitch = 0;
               s.voice = 54;
           })}},
         with([](auto& s) {
             s.speed = 10;
             s.pitch = 0;
             s.voice = 54;
         })},
        {"[d] in the middle",
         QStringLiteral("[v10]好[d]好"),
         {{Kind::Speech, QStringLiteral("好"), 0, with([](auto& s) { s.volume = 10; })},
          {Kind::Speech, QStringLiteral("好"), 0, def}},
         def},
        {"tags of other families are skipped",
         QStringLiteral("[f0][i1][r1][y1][z1][b1][=xing2]行"),
         {{Kind::Speech, QStringLiteral("行"), 0, def}},
         def},
        {"levels out of range change nothing",
         QStringLiteral("[v11][m4][m56][x2]a"),
         {{Kind::Speech, QStringLiteral("a"), 0, def}},
         def},
        {"a pause",
         QStringLiteral("a[p500]b"),
         {{Kind::Speech, QStringLiteral("a"), 0, def},
          {Kind::Pause, QString(), 500, def},
          {Kind::Speech, QStringLiteral("b"), 0, def}},
         def},
        {"a very long pause is cut",
         QStringLiteral("[p999999]"),
         {{Kind::Pause, QString(), speech::kMaxPauseMs, def}},
         def},
        {"prompt-tone names are tones",
         QStringLiteral("msgd，sounda sound101"),
         {{Kind::Tone, QStringLiteral("msgd"), 0, def},
          {Kind::Speech, QStringLiteral("，"), 0, def},
          {Kind::Tone, QStringLiteral("sounda"), 0, def},
          {Kind::Speech, QStringLiteral(" "), 0, def},
          {Kind::Tone, QStringLiteral("sound101"), 0, def}},
         def},
        {"[x0]: names are read as text, [x1] turns tones back on",
         QStringLiteral("[x0]msga[x1]msga"),
         {{Kind::Speech, QStringLiteral("msga"), 0, with([](auto& s) { s.promptTones = false; })},
          {Kind::Tone, QStringLiteral("msga"), 0, def}},
         def},
        {"names outside the catalogue are text",
         QStringLiteral("sounds sound125 msg"),
         {{Kind::Speech, QStringLiteral("sounds sound125 msg"), 0, def}},
         def},
        {"numbers",
         QStringLiteral("[n1]12[n2]12"),
         {{Kind::Speech, QStringLiteral("12"), 0,
           with([](auto& s) { s.numbers = VoiceSettings::Numbers::Digits; })},
          {Kind::Speech, QStringLiteral("12"), 0,
           with([](auto& s) { s.numbers = VoiceSettings::Numbers::Values; })}},
         with([](auto& s) { s.numbers = VoiceSettings::Numbers::Values; })},
        {"brackets too far apart, unclosed, empty or holding a space are text",
         QStringLiteral("[abcdefghijk][][a b][s0"),
         {{Kind::Speech, QStringLiteral("[abcdefghijk][][a b][s0"), 0, def}},
         def},
        {"speech is cut after each sentence",
         QStringLiteral("你好。再见！a?b\nc"),
         {{Kind::Speech, QStringLiteral("你好。"), 0, def},
          {Kind::Speech, QStringLiteral("再见！"), 0, def},
          {Kind::Speech, QStringLiteral("a?"), 0, def},
          {Kind::Speech, QStringLiteral("b\n"), 0, def},
          {Kind::Speech, QStringLiteral("c"), 0, def}},
         def},
        {"tags only", QStringLiteral("[v3]"), {}, with([](auto& s) { s.volume = 3; })},
    };
    for (const Case& c : cases) {
        // Fresh for every case, because readMarkup changes the settings it is given and the tags
        // of one case would otherwise reach the next.
        VoiceSettings settings;
        // Pieces are compared whole, settings included, so a tag that is dropped from the text but
        // not applied fails here as well.
        EXPECT_EQ(speech::readMarkup(c.text, settings), c.pieces) << c.name;
        EXPECT_EQ(settings, c.after) << c.name;
    }
}

TEST(ReadMarkup, SettingsHoldFromOneTextToTheNext)
{
    // One settings object goes through both calls. The first text holds only tags and gives no
    // pieces, but it leaves speed 0 and prompt tones off. That is why "sounda", a tone by default,
    // comes back from the second call as speech at speed 0.
    VoiceSettings settings;
    EXPECT_TRUE(speech::readMarkup(u"[s0][x0]", settings).empty());
    const auto pieces = speech::readMarkup(u"sounda", settings);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].kind, Kind::Speech);
    EXPECT_EQ(pieces[0].settings.speed, 0);
}

TEST(ReadMarkup, WhatCountsAsSpoken)
{
    VoiceSettings settings;
    // Settings and silence don't count as spoken: an empty text, or tags with a pause, gives
    // false. One space is already a speech piece and counts, as does a tone after a pause.
    EXPECT_FALSE(speech::isSpoken(speech::readMarkup(u"", settings)));
    EXPECT_FALSE(speech::isSpoken(speech::readMarkup(u"[v3][p200]", settings)));
    EXPECT_TRUE(speech::isSpoken(speech::readMarkup(u" ", settings)));
    EXPECT_TRUE(speech::isSpoken(speech::readMarkup(u"[p200]msga", settings)));
}

TEST(VoiceVariants, SixVoicesSixSounds)
{
    // Holding std::string makes the set compare the characters; with the C strings that
    // voiceVariant returns, it would compare pointers, and equal variants at different addresses
    // would pass as distinct.
    std::set<std::string> variants;
    for (const int voice : {3, 51, 52, 53, 54, 55})
        variants.insert(speech::voiceVariant(voice));
    EXPECT_EQ(variants.size(), 6u);
    EXPECT_STREQ(speech::voiceVariant(3), "");
}

} // namespace
