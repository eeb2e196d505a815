// What a fast replay costs against the chip's own time: a LOG.txt made of COPIES of a given
// LOG.txt, replayed by `tqx-say --replay FILE --emulator --mute --time-scale SCALE --settle 0`
// RUNS times (its wall time, start to exit, median), once with 1 copy as well (the program's
// start and end, which the copies do not repeat). The chip's own time is the length of all it
// said over the time scale: a run with --wav-dir keeps every utterance, whose samples are
// counted. Prints the figures and the two ratios: the whole run's, and the cost of one more
// copy against the chip's time for one copy.
//
//     bench_probe_replay TQX_SAY LOG.txt [copies, default 100] [runs, default 3] [scale, default 10000]

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QString g_say;
double g_scale = 10000;

// Wall seconds of one replay; -1 when it did not end well (every reply as recorded: exit 0).
double replay(const QString& log, const QStringList& more = {})
{
    QProcess say;
    say.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    say.setStandardOutputFile(QProcess::nullDevice());
    QStringList args{QStringLiteral("--replay"),     log,
                     QStringLiteral("--emulator"),   QStringLiteral("--mute"),
                     QStringLiteral("--time-scale"), QString::number(g_scale),
                     QStringLiteral("--settle"),     QStringLiteral("0")};
    QElapsedTimer clock;
    clock.start();
    say.start(g_say, args + more);
    if (!say.waitForFinished(600000) || say.exitStatus() != QProcess::NormalExit) {
        std::fprintf(stderr, "bench_probe_replay: tqx-say did not end\n");
        return -1;
    }
    const double s = double(clock.nsecsElapsed()) / 1e9;
    if (say.exitCode() != 0)
        std::fprintf(stderr, "bench_probe_replay: tqx-say exited %d\n", say.exitCode());
    return say.exitCode() == 0 ? s : -1;
}

// Seconds of sound in the folder's WAV files.
double soundSeconds(const QString& dir)
{
    double seconds = 0;
    for (const QFileInfo& wav : QDir(dir).entryInfoList({QStringLiteral("*.wav")}, QDir::Files)) {
        QFile file(wav.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray head = file.read(44);
        if (head.size() < 44)
            continue;
        const quint32 rate = qFromLittleEndian<quint32>(head.constData() + 24);
        const quint32 bytes = qFromLittleEndian<quint32>(head.constData() + 40);
        if (rate > 0)
            seconds += double(bytes) / 2.0 / rate;
    }
    return seconds;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_probe_replay TQX_SAY LOG.txt [copies] [runs] [scale]\n");
        return 2;
    }
    g_say = QString::fromLocal8Bit(argv[1]);
    QFile source(QString::fromLocal8Bit(argv[2]));
    const int copies = argc > 3 ? std::max(1, std::atoi(argv[3])) : 100;
    const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;
    if (argc > 5)
        g_scale = std::atof(argv[5]);
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bench_probe_replay: cannot read %s\n", argv[2]);
        return 2;
    }
    const QByteArray block = source.readAll();
    QTemporaryDir dir;
    const QString one = dir.filePath(QStringLiteral("one.txt"));
    const QString many = dir.filePath(QStringLiteral("many.txt"));
    {
        QFile a(one), b(many);
        if (!a.open(QIODevice::WriteOnly) || !b.open(QIODevice::WriteOnly))
            return 2;
        a.write(block);
        for (int i = 0; i < copies; ++i)
            b.write(block);
    }
    // "发出一帧" in code page 936: one a frame record.
    const int frames = int(block.count(QByteArray::fromHex("B7A2B3F6D2BBD6A1")));

    const QString wavs = dir.filePath(QStringLiteral("wav"));
    if (replay(one, {QStringLiteral("--wav-dir"), wavs}) < 0)
        return 1;
    const double chipOne = soundSeconds(wavs) / g_scale;

    std::vector<double> whole, start;
    for (int r = 0; r < runs; ++r) {
        const double s1 = replay(one);
        const double sn = replay(many);
        if (s1 < 0 || sn < 0)
            return 1;
        start.push_back(s1);
        whole.push_back(sn);
        std::printf("run %d: 1 copy %.3f s, %d copies %.3f s\n", r + 1, s1, copies, sn);
    }
    const double s1 = median(start), sn = median(whole);
    const double chipMany = chipOne * copies;
    const double perCopy = copies > 1 ? (sn - s1) / (copies - 1) : sn;
    std::printf(
        "%d frames a copy; chip's own time %.2f ms a copy (%.1f s of sound at x%g), %.3f s for %d copies\n",
        frames, chipOne * 1e3, chipOne * g_scale, g_scale, chipMany, copies);
    std::printf("medians of %d runs: %d copies %.3f s (%.2f x the chip's time), 1 copy %.3f s; "
                "a copy more %.2f ms (%.2f x its chip time, %.3f ms a frame)\n",
                runs, copies, sn, sn / chipMany, s1, perCopy * 1e3, perCopy / chipOne,
                frames > 0 ? perCopy * 1e3 / frames : 0.0);
    return 0;
}
