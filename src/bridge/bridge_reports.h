#pragma once
// Cutting a chip frame into the bridge's 33-byte output reports. Pure: bytes in, reports out.
//
// Every report is the report id 0x00 and 32 bytes. A frame of n bytes goes as n / 31 full
// reports (0xFC and 31 frame bytes; the bridge acknowledges each with 0x5E before the next may
// follow) and one last report (0xBC, the count 0..30, the bytes). An array of at most three
// bytes (a hand-typed frame) goes as one short report: the bytes themselves behind the report
// id, with no marker and no acknowledgement.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <cstdint>

namespace bridge {

constexpr int kReportSize = 33;
constexpr int kFullReportBytes = 31;
constexpr std::uint8_t kReportId = 0x00;
constexpr std::uint8_t kFullMarker = 0xFC;
constexpr std::uint8_t kLastMarker = 0xBC;

enum class ReportKind { Full, Last, Short };

struct BridgeReport {
    ReportKind kind = ReportKind::Last;
    QByteArray bytes; // always kReportSize bytes, report id at index 0

    bool operator==(const BridgeReport&) const = default;
};

// The reports for bytes 0..frameLastIndex of array, in the order they are written. The short
// report is chosen by the array's own size, not by frameLastIndex: a frame typed by hand
// (one to three bytes) is the only array that short. An index beyond the array is taken as the array's end;
// nothing to send (an empty array, a negative index) gives no report.
QList<BridgeReport> cutFrame(QByteArrayView array, int frameLastIndex);

} // namespace bridge
