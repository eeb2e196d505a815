#include "bridge/bridge_link.h"

#include "tools/record_reason.h"

#include "bridge/hid_reader.h"
#include "protocol/reply_codes.h"

namespace bridge {
namespace {

const char* const kNotConnected = QT_TRANSLATE_NOOP("bridge::BridgeLink", "USB连接失败");
const QString kOperationFailed = QStringLiteral("操作失败请先联接");
// The bridge's node, the milliseconds, the frame's size and first bytes, the report, the rest.
const QString kNoAnswer = QStringLiteral(
    "USB桥 %1 在 %2 毫秒内没有应答帧（字节数 %3：%4）的第 %5 个报告，本帧余下的 %6 个报告已不等应答写出");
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
    const bool found = find();
    deliver();
    return found;
}

bool BridgeLink::find()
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
    say([this] { Q_EMIT message(tr(kNotConnected)); });
    if (!openError.isEmpty())
        say([this, openError] { Q_EMIT logLine(openError, true); });
    return false;
}

BridgeLink::WriteResult BridgeLink::writeReport(QByteArray& report)
{
    if (!find()) {
        say([this] { Q_EMIT logLine(kOperationFailed, false); });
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
    const qsizetype size = std::min<qsizetype>(qsizetype(frameLastIndex) + 1, frame.size());
    m_queue.push_back(Frame{std::move(reports), frame.first(std::min<qsizetype>(size, 5)), size});
    // Otherwise it follows the frames before it, and there is nothing new to say.
    if (m_state != State::Idle)
        return;
    writeOn();
    deliver();
}

void BridgeLink::writeOn()
{
    m_state = State::Writing;
    while (!m_queue.empty()) {
        QList<BridgeReport>& reports = m_queue.front().reports;
        if (m_nextReport >= reports.size()) {
            popFront();
            say([this] { Q_EMIT frameDone(); });
            continue;
        }
        BridgeReport& report = reports[m_nextReport];
        const ReportKind kind = report.kind;
        const bool started = m_nextReport > 0;
        const WriteResult written = writeReport(report.bytes);
        if (written == WriteResult::Failed) {
            giveUp(kWriteFailed.arg(tools::recordReason(m_lastError)));
            continue;
        }
        if (written == WriteResult::NoBridge) {
            // Discovery has queued its message and the line; say that the frame is cut short.
            popFront();
            if (started)
                say([this] { Q_EMIT logLine(kLostMidFrame, true); });
            say([this] { Q_EMIT frameDone(); });
            continue;
        }
        ++m_nextReport;
        // Only a full report waits for its 0x5E, and not once the frame's wait has run out.
        if (kind != ReportKind::Full || m_unanswered)
            continue;
        if (!m_reader || m_reader->lost()) {
            giveUp(kLostMidFrame);
            continue;
        }
        m_state = State::AwaitingAck;
        m_ackTimeout.start();
        return;
    }
    m_state = State::Idle;
}

void BridgeLink::acknowledgement()
{
    say([this] { Q_EMIT acknowledged(); });
    if (m_state == State::AwaitingAck) {
        // The first 0x5E read since the full report was written: the board has taken it.
        m_ackTimeout.stop();
        m_state = State::Writing;
        say([this] { writeOn(); });
    } else if (m_state == State::Idle) {
        // No report waits for it (a last report's, or one more than the board owed).
        say([this] { Q_EMIT idleAcknowledged(); });
    }
}

void BridgeLink::ackTimedOut()
{
    if (m_state != State::AwaitingAck)
        return;
    if (!m_reader || m_reader->lost()) {
        giveUp(kLostMidFrame);
    } else {
        // The board may be slow or may never answer; either way it gets the whole frame, which
        // its length field announces, and the next frame begins on a board that holds none of it.
        m_unanswered = true;
        const Frame& f = m_queue.front();
        const QString text = kNoAnswer.arg(m_devicePath)
                                 .arg(m_ackTimeout.interval())
                                 .arg(f.size)
                                 .arg(QString::fromLatin1(f.head.toHex(' ').toUpper()) +
                                      (f.size > f.head.size() ? QStringLiteral(" …") : QString()))
                                 .arg(m_nextReport)
                                 .arg(f.reports.size() - m_nextReport);
        say([this, text] {
            Q_EMIT logLine(text, true);
            Q_EMIT notice(text);
        });
    }
    writeOn();
    deliver();
}

void BridgeLink::popFront()
{
    if (!m_queue.empty())
        m_queue.pop_front();
    m_nextReport = 0;
    m_unanswered = false;
}

void BridgeLink::giveUp(const QString& reason)
{
    popFront();
    m_ackTimeout.stop();
    say([this] { Q_EMIT message(tr(kNotConnected)); });
    say([this] { Q_EMIT logLine(kOperationFailed, false); });
    say([this, reason] { Q_EMIT logLine(reason, true); });
    say([this] { Q_EMIT frameDone(); });
}

void BridgeLink::say(std::function<void()> news)
{
    m_news.push_back(std::move(news));
}

void BridgeLink::deliver()
{
    // One at a time, the oldest first: a listener that starts a step meanwhile has that step's
    // news delivered behind what was already queued, and abort() empties the queue.
    while (!m_news.empty()) {
        std::function<void()> news = std::move(m_news.front());
        m_news.pop_front();
        news();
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

void BridgeLink::readReport()
{
    if (m_present)
        readOneReport();
    deliver();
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
    if (code == reply::kBridgeAck)
        acknowledgement();
    else if (const std::optional<QString> line = reply::bridgeLine(code))
        say([this, code, line = *line] {
            Q_EMIT logLine(line, true);
            Q_EMIT replyCode(code);
        });
    return true;
}

void BridgeLink::reportsArrived()
{
    // One report after the other, in the order they came; an acknowledgement writes the next
    // report of the frame on its way before the report after it is read.
    while (m_present && readOneReport())
        deliver();
    // The reader has ended: the device is gone, and no acknowledgement will come.
    if (m_state == State::AwaitingAck && (!m_reader || m_reader->lost())) {
        giveUp(kLostMidFrame);
        writeOn();
    }
    deliver();
}

bool BridgeLink::reportsQueued() const
{
    return !m_leftover.empty() || (m_reader && m_reader->hasReports());
}

void BridgeLink::handleQueuedSoon()
{
    if (reportsQueued())
        QMetaObject::invokeMethod(this, &BridgeLink::reportsArrived, Qt::QueuedConnection);
}

void BridgeLink::abort()
{
    m_queue.clear();
    m_nextReport = 0;
    m_unanswered = false;
    m_state = State::Idle;
    m_news.clear(); // nothing more is said of what was under way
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
