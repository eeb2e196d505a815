#include "core/console_controller.h"

#include "bridge/bridge_link.h"
#include "protocol/frame.h"
#include "core/internal_test_adapter.h"
#include "serial/burst_gatherer.h"
#include "serial/serial_link.h"
#include "text/gbk.h"
#include "text/text_stats.h"

#include <QDir>
#include <QFile>
#include <QThreadPool>

#include <cstdio>

namespace core {

namespace {

const QString kInitialTextFile = QStringLiteral("初始默认文本.txt");

// clang-format off
const QString kBridgeNoticeText = QStringLiteral(
    "字节：这是每次发送的最大文本字节长度（不含帧头的5字节）！"
    "长文本请在F320中直接测试！"
    "目前F320最多仅能缓存此字节数！"
    "大于此字节数需分包发送，但通讯握手需20ms，大于帧与帧之间的最短间隔时间8ms，不可测试！");
// clang-format on

// A line break in the send-text box counts as CR LF whatever the file used. One pass: a text
// of tens of megabytes is not copied once per replacement.
QString normalizeLineBreaks(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 32);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r')) {
            out += QLatin1String("\r\n");
            if (i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            out += QLatin1String("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

ConsoleController::~ConsoleController()
{
    stopInternalTest();
    // A controller destroyed without Form_Unload leaves its journal for the next start.
}

void ConsoleController::setInternalTestTimer(std::unique_ptr<demo::StepTimer> timer)
{
    stopInternalTest();
    m_internalTest.reset();
    m_testTimer = std::move(timer);
}

ConsoleController::ConsoleController(const view::Views& views, serial::SerialLink& serialLink,
                                     bridge::HidBackend& hidBackend, ConsolePaths paths, QObject* parent)
    : QObject(parent), m_v(views), m_serial(serialLink), m_paths(std::move(paths)),
      m_log(*m_v.Text4, m_paths.workingDir, m_paths.fallbackDir), m_bridge(hidBackend),
      m_sender(m_log, m_serial, m_bridge)
{
    connect(&m_bridge, &bridge::BridgeLink::message, this,
            [this](const QString& text) { m_v.messages->showMessage(text); });
    connect(&m_bridge, &bridge::BridgeLink::logLine, this, &ConsoleController::appendLogLine);
    connect(&m_bridge, &bridge::BridgeLink::acknowledged, this, &ConsoleController::bridgeAcknowledged);
    m_testActions = std::make_unique<InternalTestAdapter>(*this);
    m_bursts = std::make_unique<serial::BurstGatherer>(m_serial);

    connect(&m_playback, &ContinuousPlayback::timer1Timeout, this, &ConsoleController::Timer1_Timer);
    // Every action that ends continuous playback sends a frame (the port choice aside).
    connect(&m_sender, &FrameSender::recorded, this, &ConsoleController::runStateChanged);
    m_runStatusRefresh.setSingleShot(true);
    m_runStatusRefresh.setInterval(0);
    connect(&m_runStatusRefresh, &QTimer::timeout, this, &ConsoleController::updateRunStatus);
    m_testStatusTick.setInterval(1000);
    connect(&m_testStatusTick, &QTimer::timeout, this, &ConsoleController::updateRunStatus);
    m_lostPortWatch.setInterval(1000);
    connect(&m_lostPortWatch, &QTimer::timeout, this, &ConsoleController::watchLostPort);

    connect(&m_serial, &serial::SerialLink::readyRead, this, &ConsoleController::MSComm1_OnComm);
    connect(&m_serial, &serial::SerialLink::lost, this, &ConsoleController::serialLostDevice);
    connect(m_bursts.get(), &serial::BurstGatherer::burstComplete, this, &ConsoleController::burstGathered);
}

// ---------------------------------------------------------------- start-up and shut-down

void ConsoleController::Form_Load()
{
    if (m_paths.journal) {
        m_log.setLaterNotices(this, [this](const QString& text) { notice(text); });
        const QString found = m_log.openJournal();
        if (!found.isEmpty())
            notice(found);
    }
    loadInitialText();
    BridgeNotice = kBridgeNoticeText;
    if (m_v.Option4->isChecked()) {
        m_sender.setTransport(FrameSender::Transport::Bridge);
        MaxTextBytes = frame::kBridgeMaxTextBytes;
        m_v.messages->showMessage(QString::number(MaxTextBytes) + BridgeNotice);
        FindTheHid();
    } else {
        m_sender.setTransport(FrameSender::Transport::Serial);
        MaxTextBytes = frame::kSerialMaxTextBytes;
    }
    m_log.setHexPrefix(false);
    m_playback.cancel();
    m_v.Check2->setChecked(true);
    m_v.Check3->setChecked(true);
    MarkupSendEnabled = true;
    m_v.Combo5->setCurrentIndex(1);
    Combo5_Click();
    m_v.Combo2->setCurrentIndex(1);
    Combo2_Click();
    m_serial.setBaudRate(9600);
    m_v.Combo3->setCurrentIndex(1);
    m_v.Combo1->setCurrentIndex(0);
    Combo1_Click();
    m_v.Combo6->setCurrentIndex(0);
    m_v.Combo7->setCurrentIndex(0);
    m_sender.setLastIndex(0);
    FrameHead = frame::kHead;
    // The retry after the port choice: an open that fails raises an error, which ends the
    // start-up without a second message (the port choice has already reported it).
    if (!m_serial.isOpen())
        openPort(true);
    sendTextChanged();
    // The first Big5 preview builds ICU's Big5 data (about 50 ms): done aside, not when the
    // user first chooses BIG5.
    QThreadPool::globalInstance()->start([] { text::analyze(u"文", 2, frame::kBridgeMaxTextBytes); });
}

void ConsoleController::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    stopInternalTest();
    m_bridge.abort();
    m_playback.stop();
    m_lostPortWatch.stop();
    m_runStatusRefresh.stop();
    m_bursts->cancel();
    if (m_serial.isOpen())
        m_serial.close();
    exportLog();
}

void ConsoleController::loadInitialText()
{
    const QString path = QDir(m_paths.workingDir).filePath(kInitialTextFile);
    QFile file(path);
    // Opening for reading and writing creates the file, empty, when it is missing; a folder
    // that cannot be written still lets an existing file be read.
    if (!file.open(QIODevice::ReadWrite) && !file.open(QIODevice::ReadOnly)) {
        m_v.Text3->setText(QString());
        notice(QStringLiteral("无法读取或创建初始文本文件%1：%2").arg(kInitialTextFile, file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    m_v.Text3->setText(normalizeLineBreaks(text::fromGbk(bytes)));
}

void ConsoleController::exportLog()
{
    const ExportResult result = m_log.exportOnce();
    if (!result.ok)
        m_v.messages->showMessage(result.message);
}

void ConsoleController::notice(const QString& text)
{
    // The work log records the line; what concerns the console itself goes to the status bar
    // and to standard error.
    if (m_v.status)
        m_v.status->showNotice(text);
    const QByteArray line = QStringLiteral("tqx-console: %1\n").arg(text).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

// ---------------------------------------------------------------- work log and dispatch

void ConsoleController::appendLogLine(const QString& line, bool moveCaret)
{
    m_log.appendLine(line, moveCaret);
}

void ConsoleController::LogSentFrame(const QByteArray& frame)
{
    m_sender.record(frame);
}

void ConsoleController::DispatchFrame(const QByteArray& frame)
{
    m_sender.dispatch(frame);
}

void ConsoleController::SendFrameData(const QList<int>& values)
{
    if (values.isEmpty())
        return;
    QByteArray bytes(values.size(), '\0');
    for (qsizetype i = 0; i < values.size(); ++i)
        bytes[i] = char(values[i] & 0xFF);
    m_sender.send(bytes);
}

// ---------------------------------------------------------------- playback control commands

void ConsoleController::sendControl(frame::Command command)
{
    m_sender.send(frame::control(command));
}

void ConsoleController::Command7_Click()
{
    m_playback.cancel();
    sendControl(frame::Command::Stop);
}

void ConsoleController::Command8_Click()
{
    sendControl(frame::Command::Pause);
}

void ConsoleController::Command9_Click()
{
    sendControl(frame::Command::Resume);
}

void ConsoleController::Command28_Click()
{
    sendControl(frame::Command::StatusQuery);
}

void ConsoleController::Command5_Click()
{
    sendControl(frame::Command::Standby);
}

void ConsoleController::Command11_Click()
{
    sendControl(frame::Command::WakeUp);
}

void ConsoleController::Command12_Click()
{
    sendControl(frame::Command::VersionQuery);
}

// ---------------------------------------------------------------- work-log options, clearing

void ConsoleController::Check5_Click()
{
    m_log.setHexPrefix(m_v.Check5->isChecked());
}

void ConsoleController::Command15_Click()
{
    m_v.Text3->setText(QString());
    sendTextChanged();
}

void ConsoleController::Command1_Click()
{
    m_v.Text5->setText(QString());
}

void ConsoleController::Command2_Click()
{
    m_log.clear();
}

} // namespace core
