/*
 * Reduces a recorded session to a handful of figures and words them for a program or for a person.
 * The figures come from one pass over the record, which also collects acceptance times; those are
 * sorted afterwards for the median and maximum. Both writers read nothing but the finished
 * summary, so they can be called in either order. Times arrive in microseconds, are kept as
 * milliseconds, and turn into seconds in the readable line.
 */
#include "session/session_summary.h"

#include <QCoreApplication>

#include <algorithm>
#include <vector>

namespace session {

namespace {

// Rounds to one decimal. A missing value becomes the bare word null, which is valid JSON because
// the caller puts no quotes around it.
QString number(std::optional<double> ms)
{
    return ms ? QString::number(*ms, 'f', 1) : QStringLiteral("null");
}

} // namespace

Summary summarize(const SessionRecord& record)
{
    Summary s;
    s.frames = record.size();
    std::vector<double> accepts;
    for (qsizetype i = 0; i < record.size(); ++i) {
        const Frame f = record.frame(i);
        switch (f.verdict) {
        case Verdict::Accepted:
            ++s.accepted;
            // An accepted frame without a measured time still counts as accepted, so the median
            // can be missing although accepted is above zero.
            if (const std::optional<Micros> us = f.acceptMicros())
                accepts.push_back(double(*us) / 1000.0);
            break;
        case Verdict::Refused:
            ++s.refused;
            break;
        // Both verdicts share one count, so that accepted, refused and unanswered together add up
        // to frames.
        case Verdict::Pending:
        case Verdict::Unanswered:
            ++s.unanswered;
            break;
        }
        if (const std::optional<Micros> us = f.spokenMicros())
            s.spokenMsTotal += double(*us) / 1000.0;
    }
    if (!accepts.empty()) {
        std::sort(accepts.begin(), accepts.end());
        const size_t n = accepts.size();
        // The times must be sorted by now. Three times 2, 4, 10 give index 1, so 4; four times 2,
        // 4, 6, 10 give (4 + 6) / 2 = 5.
        s.acceptMsMedian = n % 2 ? accepts[n / 2] : (accepts[n / 2 - 1] + accepts[n / 2]) / 2;
        s.acceptMsMax = accepts.back();
    }
    return s;
}

QString summaryJson(const Summary& s)
{
    return QStringLiteral("{\"frames\":%1,\"accepted\":%2,\"refused\":%3,\"unanswered\":%4,"
                          "\"accept_ms_median\":%5,\"accept_ms_max\":%6,\"spoken_ms_total\":%7}")
        .arg(s.frames)
        .arg(s.accepted)
        .arg(s.refused)
        .arg(s.unanswered)
        .arg(number(s.acceptMsMedian), number(s.acceptMsMax), QString::number(s.spokenMsTotal, 'f', 1));
}

QString summaryLine(const Summary& s)
{
    // tqx-say's words (English, translated with its messages): one whole sentence for each form.
    const QString spoken = QString::number(s.spokenMsTotal / 1000.0, 'f', 2);
    if (s.acceptMsMedian) {
        // The median and the maximum are set together, so testing the median covers both. Zero
        // frames take the plural wording.
        return (s.frames == 1
                    ? QCoreApplication::translate(
                          "tqx-say",
                          "%1 frame: %2 accepted, %3 refused, %4 unanswered; acceptance median %5 ms, "
                          "longest %6 ms; spoken %7 s")
                    : QCoreApplication::translate(
                          "tqx-say",
                          "%1 frames: %2 accepted, %3 refused, %4 unanswered; acceptance median %5 "
                          "ms, longest %6 ms; spoken %7 s"))
            .arg(QString::number(s.frames), QString::number(s.accepted), QString::number(s.refused),
                 QString::number(s.unanswered), number(s.acceptMsMedian), number(s.acceptMsMax), spoken);
    }
    return (s.frames == 1 ? QCoreApplication::translate(
                                "tqx-say", "%1 frame: %2 accepted, %3 refused, %4 unanswered; spoken %5 s")
                          : QCoreApplication::translate(
                                "tqx-say", "%1 frames: %2 accepted, %3 refused, %4 unanswered; spoken %5 s"))
        .arg(QString::number(s.frames), QString::number(s.accepted), QString::number(s.refused),
             QString::number(s.unanswered), spoken);
}

} // namespace session
