#pragma once
// The sound tests' own sound server: a private PulseAudio daemon (its own runtime folder, one
// null sink that never suspends, ended by its pid) and a recorder of the sink's monitor (parec)
// that keeps every sample with the time it was heard, so that a test can say what was heard,
// how long each utterance lasted and where the chip's idle reply fell against its last sample.
//
// The time base: parec is asked for 10 ms of latency and its chunks are stamped on arrival;
// the earliest arrival, less the samples before it, dates sample 0 (a chunk can only arrive
// late). The null sink plays what it renders after its own latency, which pactl reports; a
// sample is heard at its monitor time plus that latency.

#include "support/process_signal.h"
#include "support/pty_pair.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace sound_test {

inline constexpr int kRate = 22050;
inline constexpr char kSink[] = "tqx";

// Idle reply against the last audible sample, in ms: no earlier than this, no later than that.
inline constexpr double kIdleEarliestMs = -20;
inline constexpr double kIdleLatestMs = 150;
// How far an utterance heard may be from its WAV file's length, as a share of it.
inline constexpr double kLengthTolerance = 0.15;
// Between an idle reply and the next line: enough silence to tell utterances apart.
inline constexpr int kGapMs = 300;

inline qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// An utterance as heard: its first and last audible sample.
struct Heard {
    qint64 first = 0;
    qint64 last = 0;
    double seconds() const { return double(last - first + 1) / kRate; }
};

// Stretches of sound separated by at least `gapMs` of silence. Audible: above `floor`.
inline std::vector<Heard> utterances(const std::vector<std::int16_t>& samples, int gapMs = 200,
                                     int floor = 400)
{
    std::vector<Heard> found;
    const qint64 gap = qint64(kRate) * gapMs / 1000;
    for (qint64 i = 0; i < qint64(samples.size()); ++i) {
        if (std::abs(int(samples[size_t(i)])) <= floor)
            continue;
        if (found.empty() || i - found.back().last > gap)
            found.push_back({i, i});
        else
            found.back().last = i;
    }
    return found;
}

// The samples of a 16-bit mono WAV file, or none.
inline std::vector<std::int16_t> wavSamples(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 44 || !bytes.startsWith("RIFF") || bytes.mid(36, 4) != "data")
        return {};
    std::vector<std::int16_t> samples(size_t(bytes.size() - 44) / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = qFromLittleEndian<qint16>(bytes.constData() + 44 + 2 * i);
    return samples;
}

// The audible length of each WAV file of a folder, in the order of their names.
inline std::vector<double> wavSeconds(const QString& dir)
{
    std::vector<double> lengths;
    for (const QString& name : QDir(dir).entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name)) {
        const auto heard = utterances(wavSamples(QDir(dir).filePath(name)), 1000000);
        lengths.push_back(heard.empty() ? 0.0 : heard.front().seconds());
    }
    return lengths;
}

class PulseDaemon {
public:
    ~PulseDaemon() { kill(); }

    // Starts the daemon, or says why pulseaudio cannot run here.
    bool start(QString* why)
    {
        for (const char* tool : {"pulseaudio", "parec", "pactl"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
                *why = QStringLiteral("%1 is not installed (scripts/setup installs pulseaudio and "
                                      "pulseaudio-utils)")
                           .arg(QLatin1String(tool));
                return false;
            }
        }
        const QString runtime = m_dir.filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_socket = QDir(runtime).filePath(QStringLiteral("native"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), runtime);
        env.insert(QStringLiteral("PULSE_STATE_PATH"), m_dir.filePath(QStringLiteral("state")));
        m_daemon.setProcessEnvironment(env);
        m_daemon.setProcessChannelMode(QProcess::MergedChannels);
        // -n: no default script, so nothing but these modules (no suspend on idle, no other
        // sink); the sink plays the voice's own format, so nothing is resampled.
        m_daemon.start(
            QStringLiteral("pulseaudio"),
            {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--system=false"),
             QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=false"),
             QStringLiteral("--disallow-module-loading=false"), QStringLiteral("--log-target=stderr"),
             QStringLiteral("-L"),
             QStringLiteral("module-null-sink sink_name=%1 rate=%2 channels=1 format=s16le")
                 .arg(QLatin1String(kSink))
                 .arg(kRate),
             QStringLiteral("-L"),
             QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=%1").arg(m_socket)});
        if (!m_daemon.waitForStarted(5000)) {
            *why = QStringLiteral("pulseaudio cannot run here: %1").arg(m_daemon.errorString());
            return false;
        }
        const bool up = QTest::qWaitFor(
            [&] {
                return m_daemon.state() != QProcess::Running || pactl({QStringLiteral("info")}).has_value();
            },
            10000);
        if (!up || m_daemon.state() != QProcess::Running) {
            *why = QStringLiteral("pulseaudio cannot run here: %1")
                       .arg(QString::fromLocal8Bit(m_daemon.readAll()).trimmed().right(400));
            kill();
            return false;
        }
        return true;
    }

    // The end a crash or a kill gives it: nothing said to the clients.
    void kill()
    {
        if (m_daemon.state() == QProcess::NotRunning)
            return;
        testing_support::signalProcess(m_daemon, SIGKILL);
        m_daemon.waitForFinished(5000);
    }

    // A server that hangs: it keeps its connections and answers nothing.
    void freeze() { testing_support::signalProcess(m_daemon, SIGSTOP); }
    void thaw() { testing_support::signalProcess(m_daemon, SIGCONT); }

    QString server() const { return QStringLiteral("unix:") + m_socket; }

    // What a client needs to find this server and no other.
    QProcessEnvironment clientEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), server());
        env.insert(QStringLiteral("PULSE_COOKIE"), m_dir.filePath(QStringLiteral("cookie")));
        return env;
    }
    // For a voice in the test's own process.
    void becomeThisProcessServer() const
    {
        qputenv("PULSE_SERVER", server().toLocal8Bit());
        qputenv("PULSE_COOKIE", m_dir.filePath(QStringLiteral("cookie")).toLocal8Bit());
    }

    // The sink's latency as pactl reports it now, in nanoseconds.
    std::optional<qint64> sinkLatencyNs() const
    {
        const auto out = pactl({QStringLiteral("list"), QStringLiteral("sinks")});
        if (!out)
            return std::nullopt;
        static const QRegularExpression latency(QStringLiteral("Latency: (\\d+) usec"));
        const auto match = latency.match(*out);
        if (!match.hasMatch())
            return std::nullopt;
        return match.captured(1).toLongLong() * 1000;
    }

private:
    std::optional<QString> pactl(const QStringList& args) const
    {
        QProcess tool;
        tool.setProcessEnvironment(clientEnvironment());
        tool.start(QStringLiteral("pactl"), args);
        if (!tool.waitForFinished(5000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
            return std::nullopt;
        return QString::fromLocal8Bit(tool.readAllStandardOutput());
    }

    QTemporaryDir m_dir;
    QString m_socket;
    QProcess m_daemon;
};

// Records the sink's monitor from start() on.
class Recorder {
public:
    explicit Recorder(const PulseDaemon& daemon) : m_daemon(daemon)
    {
        m_parec.setProcessEnvironment(daemon.clientEnvironment());
        QObject::connect(&m_parec, &QProcess::readyReadStandardOutput, &m_parec, [this] { take(); });
    }
    ~Recorder() { stop(); }

    // Starts parec and waits until the sink answers at the latency parec asked for (an idle
    // null sink has rendered up to two seconds ahead). False when parec cannot record.
    bool start()
    {
        m_parec.start(QStringLiteral("parec"),
                      {QStringLiteral("--latency-msec=10"),
                       QStringLiteral("--device=%1.monitor").arg(QLatin1String(kSink)),
                       QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                       QStringLiteral("--rate=%1").arg(kRate), QStringLiteral("--channels=1")});
        if (!m_parec.waitForStarted(5000))
            return false;
        std::optional<qint64> latency;
        const bool settled = QTest::qWaitFor(
            [&] {
                latency = m_daemon.sinkLatencyNs();
                return !m_samples.empty() && latency && *latency < 100'000'000;
            },
            8000);
        m_sinkLatencyNs = latency.value_or(0);
        // What came while the sink caught up arrived in bursts: the time base starts after it.
        m_samples.clear();
        m_first = true;
        return settled;
    }
    void stop()
    {
        if (m_parec.state() == QProcess::NotRunning)
            return;
        m_parec.terminate();
        m_parec.waitForFinished(3000);
    }

    const std::vector<std::int16_t>& samples() const { return m_samples; }
    qint64 sinkLatencyNs() const { return m_sinkLatencyNs; }
    // When sample `index` was heard.
    qint64 heardNs(qint64 index) const { return m_baseNs + index * 1'000'000'000 / kRate + m_sinkLatencyNs; }
    // The sample being heard at `ns`.
    qint64 sampleAt(qint64 ns) const { return (ns - m_baseNs - m_sinkLatencyNs) * kRate / 1'000'000'000; }
    // Waits until what was heard at `ns` has been recorded.
    bool waitUntilRecorded(qint64 ns, int ms = 3000) const
    {
        return QTest::qWaitFor([&] { return !m_samples.empty() && heardNs(qint64(m_samples.size())) >= ns; },
                               ms);
    }
    std::vector<Heard> heard(qint64 fromNs = 0) const
    {
        std::vector<Heard> all = utterances(m_samples);
        const qint64 from = fromNs ? sampleAt(fromNs) : 0;
        all.erase(std::remove_if(all.begin(), all.end(), [from](const Heard& h) { return h.last < from; }),
                  all.end());
        return all;
    }

private:
    void take()
    {
        const qint64 now = nowNs();
        m_pending += m_parec.readAllStandardOutput();
        const qsizetype whole = m_pending.size() & ~qsizetype(1);
        for (qsizetype i = 0; i < whole; i += 2)
            m_samples.push_back(qFromLittleEndian<qint16>(m_pending.constData() + i));
        m_pending.remove(0, whole);
        if (m_samples.empty())
            return;
        const qint64 base = now - qint64(m_samples.size()) * 1'000'000'000 / kRate;
        m_baseNs = m_first ? base : std::min(m_baseNs, base);
        m_first = false;
    }

    const PulseDaemon& m_daemon;
    QProcess m_parec;
    QByteArray m_pending;
    std::vector<std::int16_t> m_samples;
    qint64 m_baseNs = 0;
    bool m_first = true;
    qint64 m_sinkLatencyNs = 0;
};

// The fixture every sound test starts from: the private server up (or the test skipped where
// there is none), the recorder listening to its sink, a folder for the chip's WAV files. With
// `thisProcess`, this process's own sound goes to that server too. A test's own SetUp calls this
// first and stops where it skipped or failed.
class SoundTest : public ::testing::Test {
protected:
    void startSound(bool thisProcess)
    {
        QString why;
        if (!daemon.start(&why))
            GTEST_SKIP() << why.toStdString();
        if (thisProcess)
            daemon.becomeThisProcessServer();
        recorder = std::make_unique<Recorder>(daemon);
        ASSERT_TRUE(recorder->start()) << "parec records the null sink's monitor";
        ASSERT_TRUE(wavDir.isValid());
    }
    bool soundStarted() const { return !IsSkipped() && !HasFatalFailure(); }
    void TearDown() override { qunsetenv("PULSE_SERVER"); }

    PulseDaemon daemon;
    std::unique_ptr<Recorder> recorder;
    QTemporaryDir wavDir;
};

} // namespace sound_test
