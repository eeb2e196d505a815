#pragma once
// The console's behaviour: the window's state variables and every event handler, under the
// names the window gives them. The window (src/ui/) only owns widgets and forwards events here;
// each handler is a few calls into the piece that owns the state and its rule. The roads of a
// frame and of a reply, and the owner of every rule: docs/architecture.md.
//
// Design map: the pieces and what each owns
//   WorkLog            work_log.h            the log (store, box, journal, export), hex prefix, stamps
//   SerialPort         serial_port.h         port map, opening, lost-device watch, 回传解释, replies
//   FrameSender        frame_sender.h        every frame: last index, record, dispatch, 2000-byte pieces
//   bridge::BridgeLink bridge/bridge_link.h  the reports to the board, their queue, the bounded wait
//   ContinuousPlayback continuous_playback.h the run: start, countdown, idle reply, 0x5E, end, status
//   SessionFeed        session_feed.h        the session record, its clock, answer deadline, chip tick
//   ConsoleClocks      below                 the clocks of every timer, given at construction
//   this class                               the window's variables and handlers; MaxTextBytes with
//                                            the transport (useTransport); which piece a handler asks
//
// Nothing here blocks: the only waits are timers and signals.

#include "bridge/bridge_link.h"
#include "core/continuous_playback.h"
#include "core/frame_repeat.h"
#include "core/frame_sender.h"
#include "core/remembered_settings.h"
#include "core/serial_port.h"
#include "core/session_feed.h"
#include "core/views.h"
#include "core/work_log.h"
#include "demo/internal_test_cycle.h"
#include "demo/step_timer.h"
#include "protocol/frame.h"
#include "serial/device_identity.h"
#include "serial/port_map.h"
#include "tools/frame_list.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace serial {
class SerialLink;
class BurstGatherer;
} // namespace serial

namespace core {

// Where the console finds and puts its files, and what it remembers between runs.
struct ConsolePaths {
    QString workingDir;  // "初始默认文本.txt" and "LOG.txt"
    QString programDir;  // "GBKToBig5AndUnicode.dat"
    QString fallbackDir; // where the log goes when LOG.txt cannot be written
    bool journal = true; // keep a journal of the log beside LOG.txt while running
    // What the last runs chose (not owned; outlives the controller), or none: start-up takes
    // the encoding, the line speed and the seconds of continuous playback from it, and the port
    // when restorePort holds and the same device is there; each choice the user makes later is
    // written to it (without restorePort, the ports being the command line's, a port with no
    // identity does not replace the remembered one).
    RememberedSettings* remembered = nullptr;
    bool restorePort = false;
};

// The clocks of the console's timers, and beside them how a serial device is identified: what
// the console takes from the machine, given once at construction; an empty one is the
// machine's own. Tests give their own, to step them by hand or to run a whole cycle in
// milliseconds, and stand in for USB adapters, which cannot exist there.
struct ConsoleClocks {
    SessionFeed::Clock session;                    // the session record's monotonic clock
    std::unique_ptr<demo::StepTimer> internalTest; // the internal test's steps
    std::unique_ptr<demo::StepTimer> serialWatch;  // the watch for a lost serial device
    std::unique_ptr<demo::StepTimer> playback;     // the countdown of continuous playback
    // The virtual chip's clock runs this many times real time: the record's wait for a frame's
    // answer begins when the chip has taken its bytes (SessionRecord::setTimeScale).
    double chipTimeScale = 1.0;
    // The chip's end of its line: only the frames sent to the port of this device run on the
    // chip's clock, any other port is a real line. Empty: every port is the chip's.
    QString chipDevice;
    serial::DeviceIdentifier identify; // what the device at a path is (USB ids, serial number)
};

class ConsoleController : public QObject,
                          private demo::InternalTestActions,
                          private ContinuousPlayback::Host {
    Q_OBJECT
public:
    // The controller takes ownership of neither views nor links; they outlive it.
    ConsoleController(const view::Views& views, serial::SerialLink& serialLink,
                      bridge::HidBackend& hidBackend, ConsolePaths paths, ConsoleClocks clocks = {},
                      QObject* parent = nullptr);
    ~ConsoleController() override;

    void setPortMap(const serial::PortMap& map) { m_port.setPortMap(map); }
    // Every frame sent and every reply, paired, with its clock and where each frame's record is
    // in the work log (the status bar's chip field and the timeline read it);
    // SessionFeed::changed() after each change.
    const SessionFeed& session() const { return m_feed; }

    // ---- window variables ----
    qint16 MaxTextBytes = 0; // follows the transport: set by useTransport() alone
    QByteArray FrameBuff;
    qint16 FrameByteCount = 0;
    qint16 SendLength = 0;
    qint16 EncodingMode = 0;
    bool MarkupSendEnabled = false;

    // ---- window procedures ----
    void Form_Load();
    void Form_Unload();
    void SendFrameData(const QList<int>& values);

    // ---- handlers ----
    void Command6_Click();  // 合成
    void Command7_Click();  // 停止
    void Command8_Click();  // 暂停
    void Command9_Click();  // 恢复
    void Command28_Click(); // 查询
    void Command11_Click(); // 唤醒
    void Command5_Click();  // STANDBY
    void Command12_Click(); // 内部版本查询
    void Command15_Click(); // 清空
    void Command1_Click();  // 清空发送区
    void Command2_Click();  // 清空--工作记录
    void Check5_Click();
    void Check1_Click(); // 回传解释 ticked or cleared
    void Check6_Click(); // 显示时间 ticked or cleared
    void Combo5_Click();
    void Combo1_Click();
    void Combo2_Click();
    void Option3_Click();
    void Option4_Click();
    void Combo4_Click();
    void HScroll1_Change();
    void HScroll2_Change();
    void HScroll3_Change();
    void Command34_Click(); // 控制标记恢复默认值[d]
    void Command29_Click(); // 直接播放
    void Command30_Click(); // 添加命令头播放(自动)
    void Command10_Click(); // 缓存存储
    void Command13_Click(); // 缓存播放
    void Command3_Click();  // 内部连续播放
    void Text2_Change();
    void Command31_Click(); // 载入--演示文本
    void Command32_Click(); // 载入----提示音
    void Command14_Click(); // 内部测试: starts the test, or stops the one that runs
    bool internalTestRunning() const;

    // The send-text box changed its text or selection: refreshes the status-bar preview of
    // what "合成" would send.
    void sendTextChanged();

    // 常用帧 (console_saved_frames.cpp): a saved frame sent, ending continuous playback and any
    // repeat before it; with a repeat it goes again as core/frame_repeat.h paces it, until its
    // count is reached, 停止 or stopSavedFrame().
    void sendSavedFrame(const tools::ListedFrame& saved);
    void stopSavedFrame();
    const FrameRepeat& savedFrameRepeat() const { return m_repeat; }

    // ---- for the window and tests ----
    const QString& logText() const { return m_log.text(); }
    void appendLogLine(const QString& line, bool moveCaret = true);
    // The chosen port (ComPortNumber: comNumber), whether it is open or lost.
    const SerialPort& serialPort() const { return m_port; }
    // The transport (UsbMode: Transport::Bridge) and the last index of the frame sent last.
    const FrameSender& sender() const { return m_sender; }
    const ContinuousPlayback& playback() const { return m_playback; }
    const bridge::BridgeLink& bridgeLink() const { return m_bridge; }

Q_SIGNALS:
    // The internal test started or ended (the window changes the button's caption).
    void internalTestRunningChanged(bool running);
    // 合成 sent this text of the send-text box (the selection as it went into the frame).
    void synthesisSent(const QString& text);

private:
    bool FindTheHid();
    bool EncodeText(int firstIndex);
    void Timer1_Timer(); // a second of the countdown has passed
    void MSComm1_OnComm();
    void stopInternalTest();
    // UsbMode: frames go to the bridge.
    bool usbMode() const { return m_sender.transport() == FrameSender::Transport::Bridge; }

    // The internal test drives the window through the controller's own handlers; each call
    // says whether the window is still there to go on with.
    bool sendFrameData(const QList<int>& values) override;
    bool loadDemoText() override;
    bool synthesize() override;
    int maxTextBytes() const override { return MaxTextBytes; }
    void logLine(const QString& line) override { appendLogLine(line); }
    // What continuous playback drives: 合成's action on the selection, without ending the run
    // (Command6_Click, the user's 合成, ends it first).
    void synthesizeSelection() override;
    view::TextBox& sendText() override { return *m_v.sendText; }
    int pieceLength(QStringView rest) const override
    {
        return bridgePieceLength(rest, MaxTextBytes, EncodingMode);
    }

    void sendControl(frame::Command command);
    void sendMarkup(const QByteArray& tag);
    void sliderChanged(view::ValueControl* slider, char letter);
    // Trims, converts and sends the selection of the send-text box behind the given command and
    // fourth byte; false when nothing was sent.
    bool sendSelectionFrame(frame::Command command, quint8 fourthByte);
    std::optional<QByteArray> typedBytes(); // the hex box's bytes, or nullopt (told, or empty)
    void sendTypedFrame(const QByteArray& frame);
    bool trimSelectionToFrame();
    std::optional<QByteArray> savedFrameBytes(const tools::ListedFrame& saved); // nullopt: told
    bool sendSaved(const QByteArray& bytes); // false when the line did not take it
    void bridgeAcknowledged();
    // Shows the port message (and, when the device may not be opened, how to mend it) for a
    // failed open; true when the port opened.
    bool tellOpenFailure(const SerialPort::Opened& opened);
    void replyReceived(const serial::ReplyLine& line, const QDateTime& arrivedAt);
    // The link frames go by, and with it how many text bytes a frame carries (MaxTextBytes).
    void useTransport(FrameSender::Transport transport);
    // The status bar's link field: the serial port's text, or in bridge mode the bridge's name and
    // state ("USB桥 /dev/hidraw3，已连接", "USB桥：未找到").
    QString linkStatusText() const;
    void showLinkStatus();
    // The status bar's line about what runs on its own; runStateChanged() refreshes it once
    // the current event is done, when a handler may still change ContinuePending.
    void updateRunStatus();
    void runStateChanged();
    void loadInitialText();
    void exportLog();
    void notice(const QString& text); // about the console itself: status bar and stderr
    int baudRateFromList() const;
    QString bridgeMessage() const;   // the message of the bridge's text limit
    int rememberedComNumber() const; // of the remembered device, when it is there; else 1
    // The user's choices, written to the remembered settings (never those of the start-up).
    void rememberChoice(const std::function<void(RememberedSettings&)>& write);

    view::Views m_v;
    ConsolePaths m_paths;
    WorkLog m_log;
    bridge::BridgeLink m_bridge;
    FrameSender m_sender;
    ContinuousPlayback m_playback;
    FrameRepeat m_repeat{[this](const QByteArray& bytes) { return sendSaved(bytes); }};
    SerialPort m_port;
    SessionFeed m_feed;
    std::unique_ptr<demo::InternalTestRunner> m_internalTest;
    std::unique_ptr<demo::StepTimer> m_testTimer;
    QTimer m_runStatusRefresh; // single shot, 0 ms
    QTimer m_testStatusTick;   // 1 s, only while the internal test runs
    bool m_unloaded = false;

    bool m_loading = false;
};

} // namespace core
