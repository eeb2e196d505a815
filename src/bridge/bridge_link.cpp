#include "bridge/bridge_link.h"

#include "tools/record_reason.h"

#include "bridge/hid_reader.h"
#include "protocol/reply_codes.h"

#include <QPointer>

namespace bridge {
namespace {

const char* const kNotConnected = QT_TRANSLATE_NOOP("bridge::BridgeLink", "USB连接失败");
const QString kOperationFailed = QStringLiteral("操作失败请先联接");
const QString kNoAnswer = QStringLiteral("USB桥无应答，本帧余下部分已放弃");
const QString kLostMidFrame = QStringLiteral("USB桥已断开，本帧余下部分已放弃");
const QString kWriteFailed = QStringLiteral("USB桥写入失败（%1），本帧余下部分已放弃");

} // namespace

BridgeLink::BridgeLink(HidBackend& backend, QObject* parent) : QObject(parent), m_backend(backend)
{
    m_ackTimeout.setSingleShot(true);
    m_ackTimeout.setInterval(kDefaultAckTimeoutMs);
    connect(&m_ackTimeout, &QTimer::timeout, this, &BridgeLink::ackTimedOut);
    connect(this, &BridgeLink::inputActivity, this, &BridgeLink::reportsArrived);
}

BridgeLink::~BridgeLink()
{
    closeDevice();
}

quint64 BridgeLink::droppedReports() const
{
    return m_droppedBefore + (m_reader ? m_reader->dropped() : 0);
}

bool BridgeLink::deviceStillListed(const QList<HidDeviceInfo>& listed) const
{
    if (!m_device || !m_reader || m_reader->lost())
        return false;
    for (const HidDeviceInfo& info : listed)
        if (info.path == m_devicePath)
            return true;
    return false;
}

bool BridgeLink::discover()
{
    const QList<HidDeviceInfo> listed = m_backend.enumerate(kBridgeVendorId, kBridgeProductId);
    if (deviceStillListed(listed)) {
        m_present = true;
        return true;
    }

    m_present = false;
    closeDevice();
    QString openError;
    for (const HidDeviceInfo& info : listed) {
        if (info.vendorId != kBridgeVendorId || info.productId != kBridgeProductId)
            continue;
        QString error;
        std::unique_ptr<HidDevice> device = m_backend.open(info.path, &error);
        if (!device) {
            // A listed bridge that does not open is skipped, as any unopenable device is.
            if (openError.isEmpty())
                openError = error;
            continue;
        }
        m_device = std::move(device);
        m_reader = std::make_unique<HidReader>(*m_device);
        connect(m_reader.get(), &HidReader::reportsAvailable, this, &BridgeLink::inputActivity);
        connect(m_reader.get(), &HidReader::deviceLost, this, &BridgeLink::inputActivity);
        m_reader->start();
        m_devicePath = info.path;
        m_present = true;
        m_lastError.clear();
        handleQueuedSoon(); // replies the previous reader had queued
        return true;
    }

    m_lastError = openError;
    m_leftover.clear(); // replies of a bridge that is gone are not read any more
    Q_EMIT message(tr(kNotConnected));
    if (!openError.isEmpty())
        Q_EMIT logLine(openError, true);
    return false;
}

BridgeLink::WriteResult BridgeLink::writeReport(QByteArray& report)
{
    if (!discover()) {
        Q_EMIT logLine(kOperationFailed, false);
        return WriteResult::NoBridge;
    }
    if (report.isEmpty())
        report.resize(kReportSize, char(kReportId));
    report[0] = char(kReportId);
    // hidapi 0.13 cannot tell the device's output report length; the bridge's is 33 bytes.
    const int written =
        m_device->write(QByteArrayView(report).first(std::min<qsizetype>(report.size(), kReportSize)));
    if (written < 0) {
        m_lastError = m_device->lastError();
        // The next discovery starts afresh rather than trusting a handle that failed.
        closeDevice();
        return WriteResult::Failed;
    }
    return WriteResult::Written;
}

void BridgeLink::send(const QByteArray& frame, int frameLastIndex)
{
    QList<BridgeReport> reports = cutFrame(frame, frameLastIndex);
    if (reports.isEmpty())
        return;
    m_queue.push_back(std::move(reports));
    m_sending = true;
    advance();
}

void BridgeLink::advance()
{
    // Whatever a listener sends from a signal emitted in here is queued, and taken by this loop.
    if (m_advancing || m_awaitingAck)
        return;
    QPointer<BridgeLink> alive(this);
    m_advancing = true;
    quint64 epoch = 0;
    do {
        // abort() inside a signal puts everything to rest; a frame sent after it starts afresh.
        epoch = m_epoch;
        while (alive && epoch == m_epoch && !m_awaitingAck) {
            if (!m_abandonReason.isEmpty()) {
                const QString reason = std::exchange(m_abandonReason, QString());
                m_nextReport = m_current.size();
                abandonFrame(reason);
                continue;
            }
            if (m_nextReport >= m_current.size()) {
                if (!m_current.isEmpty()) {
                    Q_EMIT frameDone();
                    if (!alive || epoch != m_epoch)
                        break;
                }
                m_current.clear();
                m_nextReport = 0;
                if (m_queue.empty()) {
                    m_sending = false;
                    break;
                }
                m_current = std::move(m_queue.front());
                m_queue.pop_front();
                // The board also answers the last report of a frame with 0x5E, after the sender
                // has moved on. Replies already queued are read first, so that such a late 0x5E
                // is not taken for the acknowledgement of this frame's first full report.
                while (alive && epoch == m_epoch && m_present && readOneReport()) {
                }
                continue;
            }
            BridgeReport& report = m_current[m_nextReport];
            const bool full = report.kind == ReportKind::Full;
            const bool started = m_nextReport > 0;
            const WriteResult written = writeReport(report.bytes);
            if (!alive || epoch != m_epoch)
                break;
            if (written == WriteResult::Failed) {
                m_abandonReason = kWriteFailed.arg(tools::recordReason(m_lastError));
                continue;
            }
            if (written == WriteResult::NoBridge) {
                // Discovery has shown its message and the line; say that the frame is cut short.
                m_nextReport = m_current.size();
                if (started)
                    Q_EMIT logLine(kLostMidFrame, true);
                continue;
            }
            ++m_nextReport;
            if (!full)
                continue;
            if (!m_reader || m_reader->lost()) {
                m_abandonReason = kLostMidFrame;
                continue;
            }
            m_awaitingAck = true;
            m_ackTimeout.start();
        }
    } while (alive && epoch != m_epoch);
    if (alive)
        m_advancing = false;
}

void BridgeLink::ackTimedOut()
{
    if (!m_awaitingAck)
        return;
    m_awaitingAck = false;
    closeBoardFrame();
    m_abandonReason = kNoAnswer;
    advance();
}

// The board keeps the bytes of a frame's full reports until a last report closes it, and the
// next frame would be added behind them. An empty last report hands the cut-off frame on (the
// chip rejects it) so that the following frame arrives alone.
void BridgeLink::closeBoardFrame()
{
    if (!m_device)
        return;
    QByteArray report(kReportSize, char(kReportId));
    report[1] = char(kLastMarker); // count 0
    m_device->write(report);
}

void BridgeLink::abandonFrame(const QString& reason)
{
    QPointer<BridgeLink> alive(this);
    const quint64 epoch = m_epoch;
    Q_EMIT message(tr(kNotConnected));
    if (!alive || epoch != m_epoch)
        return;
    Q_EMIT logLine(kOperationFailed, false);
    Q_EMIT logLine(reason, true);
}

std::optional<QByteArray> BridgeLink::takeReport()
{
    if (!m_leftover.empty()) {
        QByteArray report = std::move(m_leftover.front());
        m_leftover.pop_front();
        return report;
    }
    if (!m_reader)
        return std::nullopt;
    return m_reader->take();
}

void BridgeLink::readReport()
{
    if (m_present)
        readOneReport();
}

bool BridgeLink::readOneReport()
{
    const std::optional<QByteArray> report = takeReport();
    if (!report)
        return false;
    // Index 0 is the report id; a report without a byte after it carries no code.
    if (report->size() < 2)
        return true;
    const auto code = std::uint8_t(report->at(1));
    if (code == reply::kBridgeAck) {
        m_awaitingAck = false;
        m_ackTimeout.stop();
        // What the listener sends goes behind the rest of the frame now on its way.
        QPointer<BridgeLink> alive(this);
        const bool outer = std::exchange(m_advancing, true);
        Q_EMIT acknowledged();
        if (!alive)
            return true;
        m_advancing = outer;
        advance();
    } else if (const std::optional<QString> line = reply::bridgeLine(code)) {
        QPointer<BridgeLink> alive(this);
        Q_EMIT logLine(*line, true);
        if (alive)
            Q_EMIT replyCode(code);
    }
    return true;
}

void BridgeLink::reportsArrived()
{
    QPointer<BridgeLink> alive(this);
    // One report after the other, in the order they came; an acknowledgement writes the next
    // report of the frame on its way before the report after it is read.
    while (alive && m_present && readOneReport()) {
    }
    // The reader has ended: the device is gone, and no acknowledgement will come.
    if (alive && m_awaitingAck && (!m_reader || m_reader->lost())) {
        m_awaitingAck = false;
        m_ackTimeout.stop();
        m_abandonReason = kLostMidFrame;
        advance();
    }
}

bool BridgeLink::reportsQueued() const
{
    return !m_leftover.empty() || (m_reader && m_reader->hasReports());
}

void BridgeLink::handleQueuedSoon()
{
    if (m_handlingPosted || !reportsQueued())
        return;
    m_handlingPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_handlingPosted = false;
            reportsArrived();
        },
        Qt::QueuedConnection);
}

void BridgeLink::abort()
{
    ++m_epoch;
    m_queue.clear();
    m_current.clear();
    m_nextReport = 0;
    m_abandonReason.clear();
    m_sending = false;
    m_awaitingAck = false;
    m_ackTimeout.stop();
    closeDevice();
    m_leftover.clear();
    m_present = false;
}

void BridgeLink::closeDevice()
{
    if (m_reader) {
        // The reader must have stopped before its device closes; this waits at most one read
        // bound, and only when the device is still there (a lost one has ended its thread).
        m_reader->stop();
        while (std::optional<QByteArray> report = m_reader->take())
            m_leftover.push_back(std::move(*report));
        m_droppedBefore += m_reader->dropped();
        m_reader.reset();
    }
    m_device.reset();
    m_devicePath.clear();
}

} // namespace bridge
