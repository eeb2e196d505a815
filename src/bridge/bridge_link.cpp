#include "bridge/bridge_link.h"

#include "bridge/hid_reader.h"
#include "protocol/reply_codes.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>

namespace bridge {
namespace {

const QString kNotConnected = QStringLiteral("USB连接失败");
const QString kOperationFailed = QStringLiteral("操作失败请先联接");
const QString kNoAnswer = QStringLiteral("USB桥无应答，本帧余下部分已放弃");
const QString kLostMidFrame = QStringLiteral("USB桥已断开，本帧余下部分已放弃");
const QString kWriteFailed = QStringLiteral("USB桥写入失败（%1），本帧余下部分已放弃");

} // namespace

BridgeLink::BridgeLink(HidBackend& backend, BridgeHost& host, QObject* parent)
    : QObject(parent), m_backend(backend), m_host(host)
{
    connect(this, &BridgeLink::inputActivity, this, &BridgeLink::reportsArrived);
}

BridgeLink::~BridgeLink()
{
    if (m_waitLoop)
        m_waitLoop->quit();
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
        if (info.path == BridgeDevicePath)
            return true;
    return false;
}

bool BridgeLink::FindTheHid()
{
    const QList<HidDeviceInfo> listed = m_backend.enumerate(kBridgeVendorId, kBridgeProductId);
    if (deviceStillListed(listed)) {
        BridgePresent = true;
        return true;
    }

    BridgePresent = false;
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
        BridgeDevicePath = info.path;
        BridgePresent = true;
        m_lastError.clear();
        handleQueuedSoon(); // replies the previous reader had queued
        return true;
    }

    m_lastError = openError;
    m_leftover.clear(); // replies of a bridge that is gone are not read any more
    m_host.showMessage(kNotConnected);
    if (!openError.isEmpty())
        m_host.appendLogLine(openError, true);
    return false;
}

BridgeLink::WriteResult BridgeLink::WriteBridgeReport(QByteArray& report)
{
    if (!FindTheHid()) {
        m_host.appendLogLine(kOperationFailed, false);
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
    m_held.push_back(std::move(reports));
    if (m_sending)
        return; // sent after the frame now in progress

    m_sending = true;
    const quint64 epoch = m_epoch;
    QPointer<BridgeLink> alive(this);
    while (!m_held.empty()) {
        QList<BridgeReport> next = std::move(m_held.front());
        m_held.pop_front();
        const bool goOn = sendReports(next, epoch);
        if (!alive || !goOn || epoch != m_epoch)
            return; // aborted: abort() has already put everything back to rest
    }
    m_sending = false;
}

// False only when the link was aborted or destroyed meanwhile.
bool BridgeLink::sendReports(QList<BridgeReport>& reports, quint64 epoch)
{
    QPointer<BridgeLink> alive(this);
    // The board also answers the last report of a frame with 0x5E, after the sender has moved
    // on. Replies already queued are read first, so that such a late 0x5E is not taken for the
    // acknowledgement of this frame's first full report.
    while (BridgePresent && readOneReport()) {
        if (!alive || epoch != m_epoch)
            return false;
    }
    for (int i = 0; i < reports.size(); ++i) {
        const bool full = reports[i].kind == ReportKind::Full;
        if (full)
            AwaitingBridgeReply = 1;
        const WriteResult written = WriteBridgeReport(reports[i].bytes);
        if (!alive || epoch != m_epoch)
            return false;
        if (written != WriteResult::Written) {
            AwaitingBridgeReply = 0;
            if (written == WriteResult::Failed) {
                abandonFrame(kWriteFailed.arg(m_lastError));
            } else if (i > 0) {
                // Discovery has shown its message and the line; say that the frame is cut short.
                m_host.appendLogLine(kLostMidFrame, true);
            }
            return alive && epoch == m_epoch;
        }
        if (!full)
            continue;
        switch (awaitAck(epoch)) {
        case AckOutcome::Acknowledged:
            break;
        case AckOutcome::Aborted:
            return false;
        case AckOutcome::TimedOut:
            AwaitingBridgeReply = 0;
            closeBoardFrame();
            abandonFrame(kNoAnswer);
            return alive && epoch == m_epoch;
        case AckOutcome::Lost:
            AwaitingBridgeReply = 0;
            abandonFrame(kLostMidFrame);
            return alive && epoch == m_epoch;
        }
    }
    return true;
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
    m_host.showMessage(kNotConnected);
    if (!alive || epoch != m_epoch)
        return;
    m_host.appendLogLine(kOperationFailed, false);
    m_host.appendLogLine(reason, true);
}

BridgeLink::AckOutcome BridgeLink::awaitAck(quint64 epoch)
{
    const QDeadlineTimer deadline(m_ackTimeoutMs);
    QEventLoop loop;
    QTimer bound;
    bound.setSingleShot(true);
    connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &BridgeLink::inputActivity, &loop, &QEventLoop::quit);

    QPointer<BridgeLink> alive(this);
    QEventLoop* const outer = m_waitLoop;
    m_waitLoop = &loop;
    struct Restore {
        QPointer<BridgeLink>& alive;
        QEventLoop* outer;
        ~Restore()
        {
            if (alive)
                alive->m_waitLoop = outer;
        }
    } restore{alive, outer};

    for (;;) {
        // Read what has come before sleeping; the reader signals only when its queue turns
        // from empty to non-empty, so nothing queued may be left behind here.
        while (AwaitingBridgeReply != 0 && BridgePresent && readOneReport()) {
            if (!alive || epoch != m_epoch)
                return AckOutcome::Aborted;
        }
        if (AwaitingBridgeReply == 0) {
            handleQueuedSoon();
            return AckOutcome::Acknowledged;
        }
        if (!m_reader || m_reader->lost())
            return AckOutcome::Lost;
        if (deadline.hasExpired())
            return AckOutcome::TimedOut;
        bound.start(int(std::max<qint64>(1, deadline.remainingTime())));
        loop.exec();
        if (!alive || epoch != m_epoch)
            return AckOutcome::Aborted;
    }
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

void BridgeLink::ReadBridgeReport()
{
    if (BridgePresent)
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
        AwaitingBridgeReply = 0;
        if (m_waitLoop)
            m_waitLoop->quit();
        m_host.bridgeAcknowledged();
    } else if (const std::optional<QString> line = reply::bridgeLine(code)) {
        m_host.appendLogLine(*line, true);
    }
    return true;
}

void BridgeLink::reportsArrived()
{
    QPointer<BridgeLink> alive(this);
    // An acknowledgement may continue playback, which sends, which may wait and read in turn;
    // whatever is still queued afterwards is read here, after it.
    while (alive && BridgePresent && readOneReport()) {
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
    m_held.clear();
    m_sending = false;
    AwaitingBridgeReply = 0;
    if (m_waitLoop)
        m_waitLoop->quit();
    closeDevice();
    m_leftover.clear();
    BridgePresent = false;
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
    BridgeDevicePath.clear();
}

} // namespace bridge
