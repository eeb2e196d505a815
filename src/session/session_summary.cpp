/*
 * Reduces a recorded session to counts and times, then words them as JSON or as one sentence. One
 * pass over the record fills a Summary in wall time; both printers work from that struct alone.
 * When the time scale is not 1 they derive the chip-time figures on the spot, so a Summary from
 * summarize() holds wall times and the scale to convert them.
 */
#include "session/session_summary.h"

#include <QCoreApplication>

#include <algorithm>
#include <vector>

namespace session {

namespace {

// One decimal place and a point whatever the locale, as JSON needs; a missing value becomes the
// bare word null. summaryLine() calls it after testing the median, which summarize() sets together
// with the maximum.
QString number(std::optional<double> ms)
{
    return ms ? QString::number(*ms, 'f', 1) : QStringLiteral("null");
}

// The same figures as the chip's clock counted them.
Summary inChipTime(const Summary& s)
{
    // The counts and timeScale come over unscaled; 50 ms of wall time at scale 20 become 1000 ms,
    // and an absent time stays absent. Passing the result in again would scale it twice.
    Summary chip = s;
    const auto scaled = [&](std::optional<double> ms) { return ms ? std::optional(*ms * s.timeScale) : ms; };
    chip.acceptMsMedian = scaled(s.acceptMsMedian);
    chip.acceptMsMax = scaled(s.acceptMsMax);
    chip.spokenMsTotal = s.spokenMsTotal * s.timeScale;
    return chip;
}

} // namespace

Summary summarize(const SessionRecord& record)
{
    Summary s;
    s.frames = record.size();
    s.timeScale = record.timeScale();
    std::vector<double> accepts;
    for (qsizetype i = 0; i < record.size(); ++i) {
        const Frame f = record.frame(i);
        // There is no default branch: a verdict outside these cases would count in frames but in
        // none of the three totals.
        switch (f.verdict) {
        case Verdict::Accepted:
            ++s.accepted;
            // An accepted frame without a measured time still counts as accepted but stays out of
            // the median and maximum.
            if (const std::optional<Micros> us = f.acceptMicros())
                accepts.push_back(double(*us) / 1000.0);
            break;
        case Verdict::Refused:
            ++s.refused;
            break;
        case Verdict::Pending:
        case Verdict::Unanswered:
            ++s.unanswered;
            break;
        }
        // Outside the switch, so speech is added whatever the verdict; 1500 µs add 1.5 ms.
        if (const std::optional<Micros> us = f.spokenMicros())
            s.spokenMsTotal += double(*us) / 1000.0;
    }
    // With no times both fields stay nullopt; the guard also keeps n / 2 - 1 from wrapping and
    // back() from reading an empty vector.
    if (!accepts.empty()) {
        std::sort(accepts.begin(), accepts.end());
        const size_t n = accepts.size();
        // Relies on the sorted order: 10, 20, 40 give the middle value 20, and 10, 20, 30, 50 give
        // (20 + 30) / 2 = 25.
        s.acceptMsMedian = n % 2 ? accepts[n / 2] : (accepts[n / 2 - 1] + accepts[n / 2]) / 2;
        s.acceptMsMax = accepts.back();
    }
    return s;
}

QString summaryJson(const Summary& s)
{
    // The closing brace is left off until the return, so that the chip-time fields can follow
    // inside the same object.
    QString json =
        QStringLiteral("{\"frames\":%1,\"accepted\":%2,\"refused\":%3,\"unanswered\":%4,"
                       "\"accept_ms_median\":%5,\"accept_ms_max\":%6,\"spoken_ms_total\":%7")
            .arg(s.frames)
            .arg(s.accepted)
            .arg(s.refused)
            .arg(s.unanswered)
            .arg(number(s.acceptMsMedian), number(s.acceptMsMax), QString::number(s.spokenMsTotal, 'f', 1));
    if (s.timeScale != 1.0) {
        const Summary chip = inChipTime(s);
        json += QStringLiteral(",\"time_scale\":%1,\"chip_accept_ms_median\":%2,\"chip_accept_ms_max\":%3,"
                               "\"chip_spoken_ms_total\":%4")
                    .arg(QString::number(s.timeScale, 'g', 6), number(chip.acceptMsMedian),
                         number(chip.acceptMsMax), QString::number(chip.spokenMsTotal, 'f', 1));
    }
    return json + u'}';
}

QString summaryLine(const Summary& s)
{
    // tqx-say's words (English, translated with its messages): one whole sentence for each form.
    const QString counts = QString::number(s.frames);
    // Seconds here, where the JSON has milliseconds: 2345.6 ms reads as 2.35.
    const auto spoken = [](const Summary& t) { return QString::number(t.spokenMsTotal / 1000.0, 'f', 2); };
    if (s.timeScale != 1.0) {
        const Summary chip = inChipTime(s);
        const QString scale = QString::number(s.timeScale, 'g', 6);
        if (s.acceptMsMedian) {
            // The first arg() call fills %1 to %9, the second the lowest markers left, %10 and
            // %11. The arguments must keep the order of the markers: chip time first, then wall
            // time.
            return (s.frames == 1
                        ? QCoreApplication::translate(
                              "tqx-say", "%1 frame: %2 accepted, %3 refused, %4 unanswered; in chip "
                                         "time (--time-scale %5) acceptance median %6 ms, longest %7 "
                                         "ms, spoken %8 s; in wall time acceptance median %9 ms, "
                                         "longest %10 ms, spoken %11 s")
                        : QCoreApplication::translate(
                              "tqx-say", "%1 frames: %2 accepted, %3 refused, %4 unanswered; in chip "
                                         "time (--time-scale %5) acceptance median %6 ms, longest %7 "
                                         "ms, spoken %8 s; in wall time acceptance median %9 ms, "
                                         "longest %10 ms, spoken %11 s"))
                .arg(counts, QString::number(s.accepted), QString::number(s.refused),
                     QString::number(s.unanswered), scale, number(chip.acceptMsMedian),
                     number(chip.acceptMsMax), spoken(chip), number(s.acceptMsMedian))
                .arg(number(s.acceptMsMax), spoken(s));
        }
        // No acceptance time to tell. Here the chip's speech is %5 and the scale %6, whereas the
        // longer form has the scale at %5.
        return (s.frames == 1
                    ? QCoreApplication::translate("tqx-say",
                                                  "%1 frame: %2 accepted, %3 refused, %4 unanswered; "
                                                  "spoken %5 s in chip time (--time-scale %6), %7 s "
                                                  "in wall time")
                    : QCoreApplication::translate("tqx-say",
                                                  "%1 frames: %2 accepted, %3 refused, %4 unanswered; "
                                                  "spoken %5 s in chip time (--time-scale %6), %7 s "
                                                  "in wall time"))
            .arg(counts, QString::number(s.accepted), QString::number(s.refused),
                 QString::number(s.unanswered), spoken(chip), scale, spoken(s));
    }
    if (s.acceptMsMedian) {
        return (s.frames == 1
                    ? QCoreApplication::translate(
                          "tqx-say",
                          "%1 frame: %2 accepted, %3 refused, %4 unanswered; acceptance median %5 ms, "
                          "longest %6 ms; spoken %7 s")
                    : QCoreApplication::translate(
                          "tqx-say",
                          "%1 frames: %2 accepted, %3 refused, %4 unanswered; acceptance median %5 "
                          "ms, longest %6 ms; spoken %7 s"))
            .arg(counts, QString::number(s.accepted), QString::number(s.refused),
                 QString::number(s.unanswered), number(s.acceptMsMedian), number(s.acceptMsMax), spoken(s));
    }
    return (s.frames == 1 ? QCoreApplication::translate(
                                "tqx-say", "%1 frame: %2 accepted, %3 refused, %4 unanswered; spoken %5 s")
                          : QCoreApplication::translate(
                                "tqx-say", "%1 frames: %2 accepted, %3 refused, %4 unanswered; spoken %5 s"))
        .arg(counts, QString::number(s.accepted), QString::number(s.refused), QString::number(s.unanswered),
             spoken(s));
}

} // namespace session
