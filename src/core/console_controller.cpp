#include "core/console_controller.h"

#include "bridge/bridge_link.h"
#include "core/initial_text.h"
#include "core/startup_trace.h"
#include "files/whole_file.h"
#include "protocol/frame.h"
#include "serial/line_settings.h"
#include "serial/serial_link.h"
#include "text/gbk.h"
#include "text/text_stats.h"

#include <QDir>
#include <QFile>

#include <array>
#include <cstdio>

namespace core {

namespace {

const QString kInitialTextFile = QStringLiteral("初始默认文本.txt");

// The initial text file is something else than a file: one whole sentence a kind (FileKind's order).
constexpr std::array<const char*, kFileKinds> kInitialTextNotAFile{
    QT_TRANSLATE_NOOP("core::ConsoleController", "初始文本文件%1是文件夹，不是普通文件，未读取"),
    QT_TRANSLATE_NOOP("core::ConsoleController", "初始文本文件%1是命名管道，不是普通文件，未读取"),
    QT_TRANSLATE_NOOP("core::ConsoleController", "初始文本文件%1是字符设备，不是普通文件，未读取"),
    QT_TRANSLATE_NOOP("core::ConsoleController", "初始文本文件%1是块设备，不是普通文件，未读取"),
    QT_TRANSLATE_NOOP("core::ConsoleController", "初始文本文件%1是套接字，不是普通文件，未读取"),
    QT_TRANSLATE_NOOP("core::ConsoleController", "初始文本文件%1是特殊文件，不是普通文件，未读取"),
};

} // namespace

ConsoleController::~ConsoleController()
{
    stopInternalTest();
    // A controller destroyed without Form_Unload leaves its journal for the next start.
}

ConsoleController::ConsoleController(const view::Views& views, serial::SerialLink& serialLink,
                                     bridge::HidBackend& hidBackend, ConsolePaths paths, ConsoleClocks clocks,
                                     QObject* parent)
    : QObject(parent), m_v(views), m_paths(std::move(paths)),
      m_log(*m_v.workLog, m_paths.workingDir, m_paths.fallbackDir), m_bridge(hidBackend),
      m_sender(m_log, serialLink, m_bridge), m_playback(*this, std::move(clocks.playback)),
      m_port(serialLink), m_feed(
                              m_sender, m_bridge, m_port, m_v.status, [this] { return int(EncodingMode); },
                              std::move(clocks.session)),
      m_testTimer(clocks.internalTest ? std::move(clocks.internalTest)
                                      : std::make_unique<demo::QtStepTimer>())
{
    if (clocks.serialWatch)
        m_port.setWatchTimer(std::move(clocks.serialWatch));
    m_feed.setTimeScale(clocks.chipTimeScale, clocks.chipDevice);
    if (clocks.identify)
        m_port.setDeviceIdentifier(std::move(clocks.identify));
    if (m_paths.remembered)
        m_paths.remembered->setWriteNotices([this](const QString& text) { notice(text); });
    connect(&m_bridge, &bridge::BridgeLink::message, this,
            [this](const QString& text) { m_v.messages->showMessage(text); });
    connect(&m_bridge, &bridge::BridgeLink::logLine, this, &ConsoleController::appendLogLine);
    connect(&m_bridge, &bridge::BridgeLink::idleAcknowledged, this, &ConsoleController::bridgeAcknowledged);
    // The work log has the line already; the status bar shows it as well.
    connect(&m_bridge, &bridge::BridgeLink::notice, this, [this](const QString& text) {
        if (m_v.status)
            m_v.status->showNotice(text);
    });

    connect(&m_playback, &ContinuousPlayback::ticked, this, &ConsoleController::Timer1_Timer);
    // Every action that ends continuous playback sends a frame (the port choice aside).
    connect(&m_sender, &FrameSender::recorded, this, &ConsoleController::runStateChanged);
    // The work log keeps its record of a frame the closed port never took; the status bar
    // says so, frame by frame, and with times shown the record says it too, after the frame's.
    connect(&m_sender, &FrameSender::notSent, this, [this] {
        m_log.recordNotSent(m_port.notSentNotice(SerialPort::Wording::Record));
        if (m_v.status)
            m_v.status->showNotice(m_port.notSentNotice());
    });
    // With times shown, a frame whose second passed without an answer is named in the record.
    connect(&m_feed, &SessionFeed::frameUnanswered, this,
            [this](qsizetype index) { m_log.recordUnanswered(m_feed.frameLogLine(index)); });
    m_runStatusRefresh.setSingleShot(true);
    m_runStatusRefresh.setInterval(0);
    connect(&m_runStatusRefresh, &QTimer::timeout, this, &ConsoleController::updateRunStatus);
    m_testStatusTick.setInterval(1000);
    connect(&m_testStatusTick, &QTimer::timeout, this, &ConsoleController::updateRunStatus);

    connect(&serialLink, &serial::SerialLink::readyRead, this, &ConsoleController::MSComm1_OnComm);
    // A repeat of a saved frame goes on at the first reply byte, read or not (回传解释), or at the
    // frame's deadline; on the bridge at an input report after the frame's last report.
    connect(&serialLink, &serial::SerialLink::readyRead, &m_repeat, [this] {
        if (m_sender.transport() == FrameSender::Transport::Serial)
            m_repeat.replyArrived();
    });
    for (auto signal : {&bridge::BridgeLink::acknowledged, &bridge::BridgeLink::idleAcknowledged}) {
        connect(&m_bridge, signal, &m_repeat, [this] {
            if (m_sender.transport() == FrameSender::Transport::Bridge && !m_bridge.sending())
                m_repeat.replyArrived();
        });
    }
    connect(&m_bridge, &bridge::BridgeLink::replyCode, &m_repeat, [this] {
        if (m_sender.transport() == FrameSender::Transport::Bridge && !m_bridge.sending())
            m_repeat.replyArrived();
    });
    connect(&m_bridge, &bridge::BridgeLink::frameDone, &m_repeat, [this] {
        if (m_sender.transport() == FrameSender::Transport::Bridge)
            m_repeat.onWire(0);
    });
    // The status bar's link field names the link frames go by: the serial port, or the bridge.
    connect(&m_port, &SerialPort::statusChanged, this, &ConsoleController::showLinkStatus);
    for (auto signal : {&bridge::BridgeLink::message, &bridge::BridgeLink::notice})
        connect(&m_bridge, signal, this, &ConsoleController::showLinkStatus);
    connect(&m_bridge, &bridge::BridgeLink::inputActivity, this, &ConsoleController::showLinkStatus);
    connect(&m_port, &SerialPort::logLine, this, [this](const QString& line) { appendLogLine(line); });
    connect(&m_port, &SerialPort::replyLine, this, &ConsoleController::replyReceived);
    // 回传解释 as the window shows it at the start; Check1_Click passes on every change.
    m_port.setInterpretReplies(!m_v.interpretReplies || m_v.interpretReplies->isChecked());
}

// ---------------------------------------------------------------- start-up and shut-down

void ConsoleController::rememberChoice(const std::function<void(RememberedSettings&)>& write)
{
    if (m_paths.remembered && !m_loading)
        write(*m_paths.remembered);
}

int ConsoleController::rememberedComNumber() const
{
    if (!m_paths.remembered || !m_paths.restorePort || !m_paths.remembered->port())
        return 1;
    // Only the very device chosen last: another adapter under its old name is not it.
    for (int n = 1; n <= serial::kPortCount; ++n) {
        const QString device = m_port.portMap().device(n);
        if (!device.isEmpty() && serial::sameDevice(*m_paths.remembered->port(), m_port.identify(device)))
            return n;
    }
    return 1;
}

void ConsoleController::Form_Load()
{
    m_loading = true;
    // 显示时间 as it was left, before the first line of the record.
    if (m_paths.remembered && m_paths.remembered->timeStamps() && m_v.timeStamps) {
        m_v.timeStamps->setValue(1);
        Check6_Click();
    }
    if (m_paths.remembered && !m_paths.remembered->loadNotice().isEmpty())
        notice(m_paths.remembered->loadNotice());
    if (m_paths.journal) {
        m_log.setLaterNotices(this, [this](const QString& text) { notice(text); });
        const QString found = m_log.openJournal();
        if (!found.isEmpty())
            notice(found);
    }
    traceStartup("journal");
    loadInitialText();
    // 记住发送文本: an empty initial text file leaves the box to the text kept at the last run.
    if (m_paths.remembered && m_paths.remembered->keepsSendText() && m_v.sendText->length() == 0)
        m_v.sendText->setText(m_paths.remembered->sendText());
    traceStartup("initial text");
    if (m_v.bridgeTransport->isChecked()) {
        useTransport(FrameSender::Transport::Bridge);
        m_v.messages->showMessage(bridgeMessage());
        FindTheHid();
    } else {
        useTransport(FrameSender::Transport::Serial);
    }
    m_log.setHexPrefix(false);
    m_playback.end();
    MarkupSendEnabled = true;
    const std::optional<int> encoding = m_paths.remembered ? m_paths.remembered->encoding() : std::nullopt;
    const std::optional<int> lineSpeed = m_paths.remembered ? m_paths.remembered->lineSpeed() : std::nullopt;
    m_v.encoding->setValue(encoding.value_or(1));
    Combo5_Click();
    m_v.lineSpeed->setValue(lineSpeed.value_or(1));
    Combo2_Click();
    if (!lineSpeed)
        m_port.setBaudRate(9600);
    if (m_paths.remembered && !m_paths.remembered->seconds().isEmpty())
        m_v.playbackSeconds->setText(m_paths.remembered->seconds());
    m_v.port->setValue(rememberedComNumber() - 1);
    Combo1_Click();
    m_v.cacheSegment->setValue(0);
    m_v.cacheReplays->setValue(0);
    m_sender.setLastIndex(0);
    // The retry after the port choice: an open that fails raises an error, which ends the
    // start-up without a second message (the port choice has already reported it).
    if (!m_port.isOpen())
        m_port.open();
    m_loading = false;
    traceStartup("lists and port");
    sendTextChanged();
    traceStartup("text preview");
}

void ConsoleController::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    stopInternalTest();
    m_bridge.abort();
    m_playback.stop();
    m_runStatusRefresh.stop();
    m_feed.stop();
    m_port.close();
    exportLog();
}

void ConsoleController::loadInitialText()
{
    const QString path = QDir(m_paths.workingDir).filePath(kInitialTextFile);
    // A missing file is created, empty; a folder that cannot be written still lets an
    // existing file be read.
    const WholeFileRead file = readWholeFile(path, kMaxInitialTextBytes, true);
    QString problem;
    switch (file.status) {
    case WholeFileRead::Status::Read:
        break;
    case WholeFileRead::Status::Created:
        m_v.sendText->setText(QString());
        return;
    case WholeFileRead::Status::NotRegular:
        problem = tr(kInitialTextNotAFile[size_t(file.kind)]).arg(kInitialTextFile);
        break;
    case WholeFileRead::Status::TooLarge:
        problem = tr("初始文本文件%1有%2字节，超过%3 MiB的上限，未读取")
                      .arg(kInitialTextFile)
                      .arg(file.size)
                      .arg(kMaxInitialTextBytes / (1024 * 1024));
        break;
    case WholeFileRead::Status::Failed:
        problem = tr("无法读取或创建初始文本文件%1：%2").arg(kInitialTextFile, file.reason);
        break;
    }
    if (!problem.isEmpty()) {
        m_v.sendText->setText(QString());
        notice(problem);
        return;
    }
    QString text = normalizeLineBreaks(text::fromGbk(file.bytes));
    const LoadablePart part = loadablePart(text);
    if (part.length < text.size()) {
        notice(leftOutNotice(part, text.size()));
        text.truncate(part.length);
    }
    m_v.sendText->setText(text);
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

// Repeats the sentences of kBridgeNoticeText as one literal, because tr() needs the whole text as
// its source; a change of wording has to be made in both places.
QString ConsoleController::bridgeMessage() const
{
    // MaxTextBytes followed by the bridge's notice (BridgeNotice), as one sentence to translate.
    return tr("%1字节：这是每次发送的最大文本字节长度（不含帧头的5字节）！"
              "长文本请在F320中直接测试！"
              "目前F320最多仅能缓存此字节数！"
              "大于此字节数需分包发送，但通讯握手需20ms，大于帧与帧之间的最短间隔时间8ms，不可测试！")
        .arg(MaxTextBytes);
}

// ---------------------------------------------------------------- work log and dispatch

void ConsoleController::useTransport(FrameSender::Transport transport)
{
    m_sender.setTransport(transport);
    MaxTextBytes =
        transport == FrameSender::Transport::Bridge ? frame::kBridgeMaxTextBytes : frame::kSerialMaxTextBytes;
    showLinkStatus();
}

QString ConsoleController::linkStatusText() const
{
    if (!usbMode())
        return m_port.statusText();
    return m_bridge.present() ? tr("USB桥 %1，已连接").arg(m_bridge.devicePath()) : tr("USB桥：未找到");
}

void ConsoleController::showLinkStatus()
{
    if (m_v.status)
        m_v.status->setPortStatus(linkStatusText());
}

void ConsoleController::appendLogLine(const QString& line, bool moveCaret)
{
    m_log.appendLine(line, moveCaret);
}

void ConsoleController::SendFrameData(const QList<int>& values)
{
    if (values.isEmpty())
        return;
    QByteArray bytes(values.size(), '\0');
    // Keeps the low eight bits only: 256 becomes 0x00 and -1 becomes 0xFF, with no error for
    // values out of range.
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
    m_playback.end();
    m_repeat.stop();
    sendControl(frame::Command::Stop);
}

void ConsoleController::Command8_Click()
{
    // Unlike Stop, this leaves m_playback as it is; only the frame goes out.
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
    m_log.setHexPrefix(m_v.hexPrefix->isChecked());
}

void ConsoleController::Check6_Click()
{
    const bool shown = m_v.timeStamps && m_v.timeStamps->isChecked();
    m_log.setTimeStamps(shown);
    rememberChoice([shown](RememberedSettings& settings) { settings.setTimeStamps(shown); });
}

void ConsoleController::Command15_Click()
{
    m_v.sendText->setText(QString());
    sendTextChanged();
}

void ConsoleController::Command1_Click()
{
    m_v.hexEntry->setText(QString());
}

void ConsoleController::Command2_Click()
{
    m_log.clear();
    m_feed.clear();
}

} // namespace core
