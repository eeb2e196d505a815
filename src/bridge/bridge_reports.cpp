#include "bridge/bridge_reports.h"

#include <algorithm>

namespace bridge {
namespace {

BridgeReport blank(ReportKind kind)
{
    return BridgeReport{kind, QByteArray(kReportSize, char(kReportId))};
}

BridgeReport lastReport(QByteArrayView bytes)
{
    BridgeReport report = blank(ReportKind::Last);
    report.bytes[1] = char(kLastMarker);
    report.bytes[2] = char(bytes.size());
    std::copy(bytes.begin(), bytes.end(), report.bytes.begin() + 3);
    return report;
}

// The bridge tells the kinds apart by the byte at index 1 alone, so a short report whose first
// frame byte is one of the two markers would be taken for a full or last report: the board
// would then keep 31 stray bytes in front of the next frame. Such a frame goes as a last
// report, which says exactly how many bytes it holds.
bool looksLikeMarker(char first)
{
    const auto b = std::uint8_t(first);
    return b == kFullMarker || b == kLastMarker;
}

} // namespace

QList<BridgeReport> cutFrame(QByteArrayView array, int frameLastIndex)
{
    const qsizetype n = std::min<qsizetype>(qsizetype(frameLastIndex) + 1, array.size());
    if (n <= 0)
        return {};
    const QByteArrayView frame = array.first(n);

    if (array.size() <= 3 && !looksLikeMarker(frame[0])) {
        BridgeReport report = blank(ReportKind::Short);
        std::copy(frame.begin(), frame.end(), report.bytes.begin() + 1);
        return {report};
    }

    const qsizetype fullCount = n / kFullReportBytes;
    QList<BridgeReport> reports;
    reports.reserve(fullCount + 1);
    for (qsizetype k = 0; k < fullCount; ++k) {
        BridgeReport report = blank(ReportKind::Full);
        report.bytes[1] = char(kFullMarker);
        const QByteArrayView part = frame.sliced(k * kFullReportBytes, kFullReportBytes);
        std::copy(part.begin(), part.end(), report.bytes.begin() + 2);
        reports.append(report);
    }
    reports.append(lastReport(frame.sliced(fullCount * kFullReportBytes)));
    return reports;
}

} // namespace bridge
