#pragma once
// The main window: it owns the widgets, names them as the console names its controls, lays
// them out in their regions and forwards their events to the controller. It holds no state of
// the console's own.

#include "core/views.h"
#include "tools/send_history.h"

#include <QMainWindow>
#include <QRect>
#include <QTimer>
#include <memory>
#include <vector>

class QAbstractButton;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QScrollBar;

namespace core {
class ConsoleController;
class RememberedSettings;
} // namespace core

namespace ui {

class PlainTextBox;
class SavedFramesPanel;
class TimelineWindow;
class LogView;
class ViewLogBox;
class DialogMessages;
class KeyboardFocus;

class Form1 : public QMainWindow {
    Q_OBJECT
public:
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // The in-widget views the controller works through.
    view::Views views() const { return m_views; }
    // Wires the widgets' events to the controller; the controller must outlive the window's use.
    void attach(core::ConsoleController* controller);

    PlainTextBox& sendTextBox() { return *m_text3; }
    // Engineering mode: the bridge option and the internal controls become available, the
    // internal controls in a row of their own between the command row and the work log. Call
    // before the window is shown.
    void showInternalControls();
    bool internalControlsShown() const { return m_internalRow != nullptr; }
    // Shows, as each port entry's tooltip, the device it stands for.
    void setPortDevices(const QStringList& devices);
    // While the system's ports are still being listed the port box is greyed: no port is chosen
    // from a list not yet whole.
    void holdPortChoice(bool held);
    // Takes the window's geometry from the remembered settings (call before the window is
    // shown) and writes it there whenever the user moves or resizes the window; the saved
    // frames (常用帧) are read from them and written there too.
    void rememberGeometry(core::RememberedSettings* settings);
    // 记住发送文本: its tick from the remembered settings, and, while it is ticked, the send
    // text written there a moment after each change and at the close.
    void rememberSendText(core::RememberedSettings* settings);
    // 时间线 (and Ctrl+T): opens the session timeline, or brings it to the front.
    void showTimeline();
    TimelineWindow* timelineWindow() const { return m_timeline; }
    // The record of the timeline's frame `index` in the work log: selected and in view, the
    // window raised. And the way back: frame `index` selected in the timeline, opened if need be.
    void showFrameRecord(qsizetype index);
    void showFrameInTimeline(qsizetype index);
    // 常用帧 (and Ctrl+1…Ctrl+9, which send the first nine without opening it).
    void showSavedFrames();
    SavedFramesPanel* savedFramesPanel() const { return m_savedFrames; }
    // The program is ending on a signal: from now on no message box is shown; messages go to
    // standard error.
    void endWithoutDialogs();

    static constexpr int kClientWidth = 796;
    static constexpr int kClientHeight = 635;
    // The work log's least rows in the compact arrangement.
    static constexpr int kLeastLogRows = 10;

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What a control does with the room the window has beyond its design size.
    enum class Across { Stays, Grows, MovesRight };
    enum class Down { Stays, GrowsWithSendText, MovesWithLog, GrowsWithLog, MovesToBottom };
    struct Placed {
        QWidget* widget;
        QRect rect; // at the design size, in pixels
        Across across;
        Down down;
    };
    void buildSendArea(QWidget* client);
    void buildCommandRow(QWidget* client);
    void buildLogArea(QWidget* client);
    void buildHexArea(QWidget* client);
    void buildSettings(QWidget* client);
    void buildSpeechAttributes(QWidget* client);
    void buildOther(QWidget* client);
    void buildInternalAndHidden(QWidget* client);
    void buildStatusBar();
    void buildKeys();
    bool recallSent(int key); // Up/Down in the send box: what 合成 sent, when the box lets them
    void keepSendText();
    void relayout();
    void layoutAsDesigned(); // the design's places, the text areas taking any room beyond them
    // Below the design's size (a small screen, a large scale) the regions are arranged to need
    // less height: 系统设置 and TTS属性 side by side right of the send text, the command row
    // with the cache controls, the work log with 其它 beside it, the hex area across the bottom;
    // the work log takes every height the other rows leave, and has at least kLeastLogRows.
    void layoutCompact();
    struct Compact {
        int settingsWidth, attributesWidth, otherWidth, cacheWidth;
        int topHeight, rowHeight, logHeight, otherHeight, hexHeight;
        QSize least; // of the client area
    };
    Compact measureCompact() const;
    void
    updateLeastSize(); // the client area's least size: the design's, or on a scroll area the compact one's
    QSize fittedSize(QSize wanted) const; // no larger than the screen the window is on
    void fitScreen();                     // scrolls the client area when the screen is too small
    void place(QWidget* widget, int left, int top, int width, int height, Across across, Down down);
    template <typename W> W* named(W* widget, const char* name);

    // The controls whose events reach the controller, kept as they are created.
    struct Wired {
        QPushButton *Command1, *Command2, *Command3, *Command5, *Command6, *Command7, *Command8, *Command9,
            *Command10, *Command11, *Command12, *Command13, *Command14, *Command15, *Command28, *Command29,
            *Command30, *Command31, *Command32, *Command34;
        QComboBox *Combo1, *Combo2, *Combo4, *Combo5;
        QAbstractButton *Check1, *Check5, *Check6, *Option3, *Option4;
        QScrollBar *HScroll1, *HScroll2, *HScroll3;
        QPlainTextEdit *Text2, *Text3, *Text5;
    };

    QScrollArea* m_scroll = nullptr; // holds the client area on a screen too small for it
    bool m_screenWatched = false;
    QWidget* m_client = nullptr;
    QGroupBox* m_frame2 = nullptr; // the work log's frame
    // The other regions, for the compact arrangement.
    QGroupBox *m_frame1 = nullptr, *m_frame3 = nullptr, *m_frame4 = nullptr, *m_frame5 = nullptr,
              *m_frame6 = nullptr;
    QWidget *m_commandRow = nullptr, *m_cacheRow = nullptr;
    QWidget* m_internalRow = nullptr;
    Wired m_w{};
    std::vector<Placed> m_placed;
    view::Views m_views;
    std::vector<std::unique_ptr<view::TextBox>> m_textBoxes;
    std::vector<std::unique_ptr<view::ValueControl>> m_values;
    std::unique_ptr<view::Button> m_command6;
    std::unique_ptr<DialogMessages> m_messages;
    std::unique_ptr<view::StatusBar> m_status;
    PlainTextBox* m_text3 = nullptr;
    std::unique_ptr<ViewLogBox> m_text4;
    LogView* m_logView = nullptr; // Text4
    core::ConsoleController* m_controller = nullptr;
    QPushButton* m_timelineButton = nullptr;
    QPushButton* m_savedFramesButton = nullptr;
    SavedFramesPanel* m_savedFrames = nullptr; // a window of its own, made with the window
    TimelineWindow* m_timeline = nullptr;      // made when first opened
    QTimer m_statsDebounce;
    core::RememberedSettings* m_remembered = nullptr;
    QTimer m_geometrySave;
    KeyboardFocus* m_keyboard = nullptr; // a drag moves the window many times; its end is written once
    tools::SendHistory m_sent;
    QAbstractButton* m_keepSendText = nullptr; // 记住发送文本
    core::RememberedSettings* m_sendTextSettings = nullptr;
    QTimer m_sendTextSave;
};

} // namespace ui
