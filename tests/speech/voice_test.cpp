// The virtual chip's voice, heard through its WAV files: espeak-ng's Mandarin, the tags, the
// prompt tones. No audio device: the voice is muted and its clock runs fast.

#include "speech/clock_output.h"
#include "speech/espeak_engine.h"
#include "speech/prompt_tone.h"
#include "speech/voice.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Mono 16-bit samples with their rate. A default Sound, with rate 0 and no samples, stands for
// "nothing could be read"; its measures all give 0, so threshold checks fail on it without
// dividing by zero.
struct Sound {
    int rate = 0;
    std::vector<std::int16_t> samples;

    double seconds() const { return rate > 0 ? double(samples.size()) / rate : 0.0; }
    double rms() const
    {
        double sum = 0;
        for (const auto s : samples)
            sum += double(s) * s;
        return samples.empty() ? 0.0 : std::sqrt(sum / double(samples.size()));
    }
    // Sign changes a second, counted where the sound is not near silence.
    double zeroCrossingRate() const
    {
        // The limit follows the sound's own loudness, a tenth of its RMS, so quiet and loud speech
        // are judged alike. A pair of neighbouring samples is left out only when both are below
        // it; noise around zero would otherwise add crossings that say nothing about pitch.
        const double floor = 0.1 * rms();
        int crossings = 0;
        int voiced = 0;
        for (size_t i = 1; i < samples.size(); ++i) {
            if (std::abs(samples[i]) < floor && std::abs(samples[i - 1]) < floor)
                continue;
            ++voiced;
            // A zero sample counts as positive, so going from 5 to 0 is no crossing, while going
            // from 0 to -5 is one.
            crossings += (samples[i] < 0) != (samples[i - 1] < 0);
        }
        // Crossings per counted pair, times the rate, gives crossings per second of audible sound:
        // 200 crossings in 11025 counted pairs at 22050 Hz make 400. Pauses therefore don't lower
        // the figure.
        return voiced > 0 ? double(crossings) * rate / voiced : 0.0;
    }
};

// espeak-ng does not give the very same samples twice (a few samples more or less, a shifted
// phase), so "the same audio" is: lengths within 3 %, loudness within 5 %, and loudness
// envelopes (RMS of 20 ms frames) that follow each other closely.
std::vector<double> envelope(const Sound& sound)
{
    // A fiftieth of a second: 441 samples at 22050 Hz. A rate below 50 gives 0 here, and the
    // loop's test for that keeps it from running forever. An incomplete last frame is dropped.
    const size_t frame = size_t(sound.rate / 50);
    std::vector<double> env;
    for (size_t at = 0; frame > 0 && at + frame <= sound.samples.size(); at += frame) {
        double sum = 0;
        for (size_t i = at; i < at + frame; ++i)
            sum += double(sound.samples[i]) * sound.samples[i];
        env.push_back(std::sqrt(sum / double(frame)));
    }
    return env;
}

::testing::AssertionResult soundsAlike(const Sound& a, const Sound& b)
{
    // Two missing sounds must not pass as equal, and the ratios below need a length to divide by.
    if (a.samples.empty() || b.samples.empty())
        return ::testing::AssertionFailure() << "no sound";
    const double lengthRatio = a.seconds() / b.seconds();
    const double loudnessRatio = a.rms() / b.rms();
    const auto ea = envelope(a);
    const auto eb = envelope(b);
    // Only the frames both sounds have are compared; the limit on the length ratio keeps the
    // ignored tail short.
    const size_t n = std::min(ea.size(), eb.size());
    double dot = 0, na = 0, nb = 0;
    for (size_t i = 0; i < n; ++i) {
        dot += ea[i] * eb[i];
        na += ea[i] * ea[i];
        nb += eb[i] * eb[i];
    }
    // The cosine between the two envelopes: 1 when one is a multiple of the other, lower when loud
    // and quiet parts fall in different places. Overall loudness cancels out, which is why the
    // loudness ratio is checked separately.
    const double correlation = na > 0 && nb > 0 ? dot / std::sqrt(na * nb) : 0.0;
    if (std::abs(lengthRatio - 1) <= 0.03 && std::abs(loudnessRatio - 1) <= 0.05 && correlation >= 0.98)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "length ratio " << lengthRatio << ", loudness ratio "
                                         << loudnessRatio << ", envelope correlation " << correlation;
}

// Accepts just one layout: a 44-byte header, then the samples to the end of the file. The fields
// read are the format at offset 20 (1 is PCM), the channels at 22, the bits per sample at 34 and
// the "data" mark at 36. Anything else gives an empty Sound, so a malformed file shows up as a
// missing one.
Sound readWav(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 44 || !bytes.startsWith("RIFF") || bytes.mid(8, 8) != "WAVEfmt " ||
        qFromLittleEndian<quint16>(bytes.constData() + 20) != 1 ||
        qFromLittleEndian<quint16>(bytes.constData() + 22) != 1 ||
        qFromLittleEndian<quint16>(bytes.constData() + 34) != 16 || bytes.mid(36, 4) != "data")
        return {};
    // The size in the header must match the bytes that really follow, or a header left unfinished
    // would go unnoticed. A second of sound at 22050 Hz is 44100 bytes in a file of 44144.
    const quint32 dataBytes = qFromLittleEndian<quint32>(bytes.constData() + 40);
    if (dataBytes != quint32(bytes.size() - 44))
        return {};
    Sound sound;
    sound.rate = int(qFromLittleEndian<quint32>(bytes.constData() + 24));
    sound.samples.resize(dataBytes / 2);
    for (size_t i = 0; i < sound.samples.size(); ++i)
        sound.samples[i] = qFromLittleEndian<qint16>(bytes.constData() + 44 + 2 * i);
    return sound;
}

// Only turns hex into bytes. Tests also use it for Big5 and UTF-16 text, and the encoding passed
// along with the bytes decides how they are read.
QByteArray gbk(const char* text)
{
    return QByteArray::fromHex(text);
}

constexpr std::uint8_t kGbk = 1;
// These two characters have the same bytes in GB2312, so the constant also serves with encoding 0.
const QByteArray kNiHao = gbk("C4E3BAC3"); // 你好

class VoiceHeard : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        speech::Voice::Options options;
        options.mute = true;
        options.wavDir = m_dir.path();
        options.useAudioDevice = false;
        // The clock divides the sound's length by this, so a second of sound passes in a
        // microsecond and tests wait for synthesis alone.
        options.timeScale = 1e6;
        m_voice = std::make_unique<speech::Voice>(options);
    }

    // Speaks the texts as one utterance and returns what its WAV file holds.
    Sound say(const QList<QByteArray>& texts, std::uint8_t encoding = kGbk)
    {
        // Watching starts before speak, so the signal can't be missed. Its first argument is the
        // utterance's id, and the loop goes on until the id just given comes up. Each wait lasts
        // up to 20 seconds; running out of time returns an empty Sound.
        QSignalSpy done(m_voice.get(), &speech::Voice::synthesized);
        const quint64 id = ++m_id;
        m_voice->speak(id, texts, encoding);
        while (done.isEmpty() || done.last().at(0).toULongLong() != id) {
            if (!done.wait(20000))
                return {};
        }
        // File names are zero-padded numbers, so the last one by name belongs to the newest
        // utterance. This holds as long as no utterance is split into parts, since "0001-2.wav"
        // sorts before "0001.wav".
        const QStringList files =
            QDir(m_dir.path()).entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name);
        return files.isEmpty() ? Sound{} : readWav(m_dir.filePath(files.last()));
    }
    Sound say(const QByteArray& text, std::uint8_t encoding = kGbk)
    {
        return say(QList<QByteArray>{text}, encoding);
    }

    // Declared before the voice and so destroyed after it: the folder outlives the voice that
    // writes to it.
    QTemporaryDir m_dir;
    std::unique_ptr<speech::Voice> m_voice;
    quint64 m_id = 0;
};

TEST_F(VoiceHeard, NiHaoIsSpokenAtAPlausibleLength)
{
    const Sound sound = say(kNiHao);
    ASSERT_GT(sound.rate, 0);
    EXPECT_GT(sound.rms(), 300.0);
    EXPECT_GE(sound.seconds(), 0.3);
    EXPECT_LE(sound.seconds(), 3.0);
}

TEST_F(VoiceHeard, TheSameCharactersInEveryEncodingSoundTheSame)
{
    const Sound inGbk = say(kNiHao);
    EXPECT_TRUE(soundsAlike(say(kNiHao, 0), inGbk)) << "GB2312";
    EXPECT_TRUE(soundsAlike(say(gbk("604F7D59"), 3), inGbk)) << "UTF-16LE";
    EXPECT_TRUE(soundsAlike(say(gbk("4F60597D"), 4), inGbk)) << "UTF-16BE";
    EXPECT_TRUE(soundsAlike(say(gbk("A741A66E"), 2), inGbk)) << "Big5";
    // The counter-check: without it, a comparison too lenient to tell two texts apart would let
    // every line above pass.
    EXPECT_FALSE(soundsAlike(say(gbk("D4D9BCFB")), inGbk)) << "another text (再见) is told apart";
}

TEST_F(VoiceHeard, Big5TraditionalCharactersAreSpoken)
{
    const Sound sound = say(gbk("C577AAEFA5FAC17B"), 2); // 歡迎光臨
    EXPECT_GT(sound.rms(), 300.0);
    EXPECT_GE(sound.seconds(), 0.5);
}

TEST_F(VoiceHeard, EachTagChangesTheSoundTheWayItSays)
{
    const QByteArray text = gbk("BBB6D3ADB9E2C1D9"); // 欢迎光临
    const Sound slow = say("[s0]" + text);
    const Sound fast = say("[s10]" + text);
    EXPECT_LT(fast.seconds(), 0.7 * slow.seconds());

    // Tags stay in force from one utterance to the next, so both of these are still spoken at
    // speed 10. The pair differs in volume alone, just as the pitch pair below shares speed 10 and
    // volume 10.
    const Sound quiet = say("[v1]" + text);
    const Sound loud = say("[v10]" + text);
    EXPECT_LT(quiet.rms(), 0.5 * loud.rms());

    // Pitch is judged by the rate of sign changes, which rises with the frequency of the voice.
    const Sound low = say("[t0]" + text);
    const Sound high = say("[t10]" + text);
    EXPECT_GT(high.zeroCrossingRate(), 1.1 * low.zeroCrossingRate());

    const Sound plain = say("[d]" + text);
    // Tags apply from left to right, so the closing [d] undoes the four before it. The plain sound
    // also begins with [d], to clear what the earlier lines left set.
    EXPECT_TRUE(soundsAlike(say("[s0][v1][t10][m52][d]" + text), plain)) << "[d] restores every default";
}

TEST_F(VoiceHeard, ATagIsNeverSpoken)
{
    const Sound plain = say(kNiHao);
    // Volume 5 is the level in force by default, so the tag changes nothing by itself. Only
    // speaking its characters aloud would make the sound longer or different.
    EXPECT_TRUE(soundsAlike(say("[v5]" + kNiHao), plain));
    EXPECT_TRUE(soundsAlike(say("[f1][z1][i0]" + kNiHao), plain));
}

TEST_F(VoiceHeard, TagsHoldAcrossFrames)
{
    const Sound together = say("[s0][v10]" + kNiHao);
    // The utterance above left speed 0 and volume 10 behind. They are cleared first, so that the
    // sounds below can match only if the next applyTags call really sets them again.
    m_voice->applyTags({"[d]"}, kGbk);
    m_voice->applyTags({"[s0]", "[v10]"}, kGbk);
    EXPECT_TRUE(soundsAlike(say(kNiHao), together));
    EXPECT_TRUE(soundsAlike(say(kNiHao), together)) << "and for every frame after";
    m_voice->reset();
    const Sound plain = say(kNiHao);
    EXPECT_FALSE(soundsAlike(plain, together));
    EXPECT_TRUE(soundsAlike(plain, say("[d]" + kNiHao)));
}

TEST_F(VoiceHeard, APromptToneNameIsThePromptToneWhileTonesAreOn)
{
    const Sound tone = say("sounda");
    // Exact equality works here because a tone is computed, not synthesized by espeak-ng. The rate
    // comes from the file, and 5 is the default volume level.
    EXPECT_EQ(tone.samples, speech::promptTone(u"sounda", tone.rate, 5));
    const Sound read = say("[x0]sounda");
    EXPECT_GT(read.rms(), 300.0);
    EXPECT_NE(read.samples, tone.samples);
    EXPECT_NE(read.samples.size(), tone.samples.size());
}

TEST_F(VoiceHeard, APauseTagIsSilenceOfItsLength)
{
    // A tone is used because it repeats sample for sample, so the difference in length is the
    // pause alone: 11025 samples at 22050 Hz.
    const Sound without = say("msga");
    const Sound with = say("[p500]msga");
    ASSERT_GT(without.rate, 0);
    EXPECT_EQ(with.samples.size() - without.samples.size(), size_t(without.rate / 2));
    EXPECT_TRUE(std::all_of(with.samples.begin(), with.samples.begin() + without.rate / 2,
                            [](std::int16_t s) { return s == 0; }));
}

TEST_F(VoiceHeard, EachUtteranceItsOwnNumberedFile)
{
    say(kNiHao);
    say("msga");
    EXPECT_EQ(QDir(m_dir.path()).entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("0001.wav"), QStringLiteral("0002.wav")}));
    // A voice started later on the same folder goes on after the numbers it finds there.
    m_voice.reset();
    // Builds a second voice on the same temporary folder, which still holds the first two files.
    SetUp();
    say(kNiHao);
    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("0003.wav"))));
}

TEST(VoiceWithoutItsFolder, SpeaksOnAndSaysOnceThatNoFilesAreWritten)
{
    QTemporaryDir dir;
    // A plain file takes the place where a folder would be needed, so creating a folder below it
    // fails whatever rights the test runs with.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    speech::Voice::Options options;
    options.mute = true;
    options.useAudioDevice = false;
    options.timeScale = 1e6;
    options.wavDir = blocker.fileName() + QStringLiteral("/wav"); // below a file: never a folder
    speech::Voice voice(options);
    QSignalSpy notices(&voice, &speech::Voice::notice);
    QSignalSpy playedOut(&voice, &speech::Voice::playedOut);
    voice.speak(1, {kNiHao}, kGbk);
    ASSERT_TRUE(playedOut.wait(10000));
    // The second utterance meets the same obstacle. It must still play out, and the count below
    // shows that it adds no second notice.
    voice.speak(2, {kNiHao}, kGbk);
    ASSERT_TRUE(playedOut.wait(10000));
    ASSERT_EQ(notices.count(), 1);
    EXPECT_TRUE(notices[0][0].toString().startsWith(QStringLiteral("WAV文件未能完整写出\n")))
        << notices[0][0].toString().toStdString();
}

// An utterance longer than a file can hold goes on in parts of its own (here the limit is small
// enough to meet; the format's own is 4 GiB); the next utterance keeps its number.
TEST(VoiceWavFiles, AnUtteranceLongerThanAFileCanHoldGoesOnInNumberedParts)
{
    QTemporaryDir dir;
    speech::Voice::Options options;
    options.mute = true;
    options.useAudioDevice = false;
    options.timeScale = 1e6;
    options.wavDir = dir.path();
    // At 22050 Hz and two bytes a sample, the one-second pause below makes 44100 bytes. Two parts
    // could hold only 40000, so a third is needed.
    options.wavFileLimit = 20000;
    speech::Voice voice(options);
    QSignalSpy notices(&voice, &speech::Voice::notice);
    QSignalSpy synthesized(&voice, &speech::Voice::synthesized);
    voice.speak(1, {"[p1000]"}, kGbk); // 44100 bytes of silence
    ASSERT_TRUE(synthesized.wait(10000));
    voice.speak(2, {"[p100]"}, kGbk);
    ASSERT_TRUE(synthesized.wait(10000));
    const QStringList files = QDir(dir.path()).entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name);
    // In name order "-" comes before ".", so the later parts are listed ahead of the first. The
    // second utterance is 0002: parts don't use up numbers.
    ASSERT_EQ(files, (QStringList{"0001-2.wav", "0001-3.wav", "0001.wav", "0002.wav"}));
    qint64 total = 0;
    for (const QString& name : QStringList{"0001.wav", "0001-2.wav", "0001-3.wav"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const quint32 data = qFromLittleEndian<quint32>(bytes.constData() + 40);
        EXPECT_EQ(qint64(data), bytes.size() - 44) << name.toStdString() << ": the header tells the truth";
        EXPECT_LE(data, 20000u) << name.toStdString();
        total += data;
    }
    EXPECT_EQ(total, 44100) << "every sample in exactly one part";
    // The notice may have arrived during the waits above or still be on its way. wait() counts
    // only new signals, so the list is looked at first.
    ASSERT_TRUE(!notices.isEmpty() || notices.wait(1000));
    EXPECT_TRUE(notices[0][0].toString().contains(QStringLiteral("0001-2.wav")))
        << notices[0][0].toString().toStdString();
}

TEST(Espeak, TheMandarinVoiceNeverSwitchesToEnglish)
{
    speech::EspeakEngine engine;
    QString error;
    ASSERT_TRUE(engine.open(&error)) << error.toStdString();
    for (const char* sentence :
         {"你好", "欢迎观看语音合成系统的演示！", "今天天气很好，我们去公园散步吧。",
          "请三号到五号窗口办理业务。", "您有新消息，新消息来自一三七零零零零二二二二。"}) {
        const QString phonemes = engine.phonemes(QString::fromUtf8(sentence));
        // Without this, an engine that returned nothing would pass the next check. espeak-ng puts
        // "(en)" into its phonemes where it changes to its English voice.
        EXPECT_FALSE(phonemes.isEmpty()) << sentence;
        EXPECT_FALSE(phonemes.contains(QStringLiteral("(en)"))) << sentence << ": " << phonemes.toStdString();
    }
}

// espeak-ng keeps its state in globals of the process, so two open engines would share it; the
// second open has to fail and give a reason.
TEST(Espeak, OneEngineAtATime)
{
    speech::EspeakEngine first;
    speech::EspeakEngine second;
    QString error;
    ASSERT_TRUE(first.open(&error));
    EXPECT_FALSE(second.open(&error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(TextForEspeak, DigitsOneByOneUnderN1)
{
    using Numbers = speech::VoiceSettings::Numbers;
    // Spaces go only between the digits, so that each is read by itself, and none is added next to
    // the characters around the number. With Auto the text passes through unchanged.
    EXPECT_EQ(speech::textForEspeak(QStringLiteral("有123公斤"), Numbers::Digits),
              QStringLiteral("有1 2 3公斤"));
    EXPECT_EQ(speech::textForEspeak(QStringLiteral("有123公斤"), Numbers::Auto), QStringLiteral("有123公斤"));
}

} // namespace

// Muted and without a WAV folder the voice needs only the sound's length: a piece said before
// with the same attributes and voice is timed by the length it had then, with no synthesis.
class VoiceMeasured : public ::testing::Test {
protected:
    void SetUp() override { m_voice = makeVoice(); }

    // Static, so that a test can make another voice with the same options and nothing remembered,
    // to compare with the fixture's own.
    static std::unique_ptr<speech::Voice> makeVoice()
    {
        speech::Voice::Options options;
        options.mute = true;
        options.useAudioDevice = false;
        options.timeScale = 1e6;
        return std::make_unique<speech::Voice>(options);
    }

    // Speaks the texts as one utterance on `voice`; the length its clock was given, in ms.
    static double lengthMs(speech::Voice& voice, quint64 id, const QList<QByteArray>& texts,
                           std::uint8_t encoding = kGbk)
    {
        QSignalSpy done(&voice, &speech::Voice::synthesized);
        voice.speak(id, texts, encoding);
        // The condition is checked before any waiting, so a signal already received counts. On a
        // timeout the result is -1, which no real length can equal.
        if (!QTest::qWaitFor([&] { return !done.isEmpty() && done.last().at(0).toULongLong() == id; }, 60000))
            return -1;
        return clockOf(voice)->appendedMs();
    }
    double lengthMs(const QByteArray& text) { return lengthMs(*m_voice, ++m_id, {text}); }

    static speech::ClockOutput* clockOf(speech::Voice& voice)
    {
        // Gives null when the voice plays through some other kind of output. The first test
        // asserts that this isn't so before any length is read.
        return qobject_cast<speech::ClockOutput*>(voice.output());
    }

    std::unique_ptr<speech::Voice> m_voice;
    quint64 m_id = 0;
};

// UTF-16LE, the chip's encoding 3.
QByteArray utf16(const QString& text)
{
    // Copies the string's 16-bit units as they lie in memory, which is little-endian on a
    // little-endian machine. The size is in units, hence the doubling; a character outside the
    // basic plane takes two of them.
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}
constexpr std::uint8_t kUtf16 = 3;

TEST_F(VoiceMeasured, ASoundSaidBeforeIsTimedByItsLengthAndAnyOtherAttributeOrVoiceIsMeasuredAnew)
{
    ASSERT_NE(clockOf(*m_voice), nullptr);
    const double niHao = lengthMs(kNiHao);
    ASSERT_GT(niHao, 200);
    ASSERT_EQ(m_voice->soundLengths().size(), 1u);
    // Said again: the length remembered, nothing measured (still one piece known).
    EXPECT_EQ(lengthMs(kNiHao), niHao);
    EXPECT_EQ(m_voice->soundLengths().size(), 1u);

    struct Case {
        const char* tags;
        bool shorter; // the length must show it
    };
    // Each case opens with [d] because tags persist: it clears the previous case, leaving one
    // attribute different from the first utterance. Only speed 10 has to change the length; the
    // others need just an entry of their own, even if their length came out the same.
    const Case cases[] = {{"[d][s10]", true},  {"[d][s0]", false}, {"[d][m51]", false},
                          {"[d][m54]", false}, {"[d][v1]", false}, {"[d][t9]", false}};
    std::size_t known = 1;
    for (const Case& c : cases) {
        const double ms = lengthMs(QByteArray(c.tags) + kNiHao);
        // The count goes up by one per case, from 1 to 7 over the six. A length wrongly taken from
        // an earlier piece would leave it behind.
        EXPECT_EQ(m_voice->soundLengths().size(), ++known) << c.tags << ": measured, not taken from 你好";
        if (c.shorter)
            EXPECT_LT(ms, 0.8 * niHao) << c.tags;
        // Equal to the last digit, because the length is looked up; a new synthesis could differ
        // by a few samples.
        EXPECT_EQ(lengthMs(QByteArray(c.tags) + kNiHao), ms) << c.tags << ": then remembered";
    }
    EXPECT_EQ(lengthMs(QByteArray("[d]") + kNiHao), niHao) << "back to the defaults, the first length again";
}

TEST_F(VoiceMeasured, ATagArrivingDuringTheSoundChangesOnlyWhatFollows)
{
    const double niHao = lengthMs(kNiHao);
    QSignalSpy done(m_voice.get(), &speech::Voice::synthesized);
    m_voice->speak(++m_id, {kNiHao}, kGbk);
    // Sent straight after speak, before the test has waited for anything. The utterance keeps the
    // settings it was given with, so its length below is exactly the one remembered at the default
    // speed.
    m_voice->applyTags({"[s10]"}, kGbk);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !done.isEmpty(); }, 10000));
    EXPECT_EQ(clockOf(*m_voice)->appendedMs(), niHao);
    EXPECT_LT(lengthMs(kNiHao), 0.8 * niHao) << "the next one is said faster, and measured so";
    // One entry at the default speed and one at speed 10; the repeated utterance added none.
    EXPECT_EQ(m_voice->soundLengths().size(), 2u);
}

TEST_F(VoiceMeasured, AStopMidWayIsHonouredAndThePieceItCutIsNeverRemembered)
{
    // A short sentence, then one long enough (no sentence end in it) to be cut while it is made.
    QString longSentence;
    // 13 characters repeated 120 times, 1560 in all with no sentence mark, so they stay a single
    // piece that takes long to synthesize.
    for (int i = 0; i < 120; ++i)
        longSentence += QStringLiteral("今天天气很好我们去公园散步");
    const QByteArray text = utf16(QStringLiteral("你好。") + longSentence);
    QSignalSpy first(m_voice.get(), &speech::Voice::firstSamples);
    QSignalSpy done(m_voice.get(), &speech::Voice::synthesized);
    QSignalSpy playedOut(m_voice.get(), &speech::Voice::playedOut);
    m_voice->speak(1, {text}, kUtf16);
    ASSERT_TRUE(first.wait(10000)); // 你好。 is measured; the long one is being made
    // By now the short sentence has its length and the long piece has not. The voice still reports
    // the utterance as synthesized after the stop, but never as played out.
    m_voice->stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !done.isEmpty(); }, 60000));
    EXPECT_EQ(playedOut.count(), 0);
    EXPECT_EQ(m_voice->soundLengths().size(), 1u) << "only the sentence measured whole";

    // The short sentence now comes from memory and the long one is measured again. Had the cut
    // length been remembered, this total would fall well short of the fresh voice's.
    const double whole = lengthMs(*m_voice, 2, {text}, kUtf16);
    const std::unique_ptr<speech::Voice> fresh = makeVoice();
    const double reference = lengthMs(*fresh, 1, {text}, kUtf16);
    ASSERT_GT(reference, 60000);
    // Both totals include a synthesis of their own, and espeak-ng's lengths vary slightly, so half
    // a percent is allowed where remembered lengths are compared exactly.
    EXPECT_NEAR(whole, reference, reference * 0.005);
}
