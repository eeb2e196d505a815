#pragma once
// The controller sees the window only through these small interfaces. The window implements
// them with Qt widgets (src/ui/); tests and benchmarks use the in-memory ones of
// tests/support/memory_views.h.
//
// Changing a list, a check box or a slider from code through these interfaces never notifies:
// the controller calls the matching handler itself, exactly once, when code changes a value.

#include <QString>

namespace core {
class LogStore;
}

namespace view {

// A multi-line text box whose line breaks count as CR LF: every position, length and text
// seen through this interface holds a line break as the two characters "\r\n".
class TextBox {
public:
    virtual ~TextBox() = default;
    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
    virtual int length() const { return int(text().size()); }
    virtual int selStart() const = 0;
    virtual int selLength() const = 0;
    virtual QString selText() const { return text().mid(selStart(), selLength()); }
    // The first `count` characters, without copying a long text whole.
    virtual QString leftText(int count) const { return text().left(count); }
    virtual void setSelection(int start, int length) = 0;
    virtual void setFocus() = 0;
};

// The work log's box: it shows the store, which holds the whole log (the box keeps no copy), and
// learns when the store grew at its end or was cleared, and when the caret goes to the end.
class LogBox {
public:
    virtual ~LogBox() = default;
    // The store that holds the whole log, or none (the work log is gone).
    virtual void showStore(const core::LogStore* store) = 0;
    // The store has more text at its end (lines broken by CR LF).
    virtual void grew() = 0;
    virtual void clear() = 0;
    virtual void moveCaretToEnd() = 0;
};

// A control with an integer value: a list's chosen entry (-1 for none), a check box or option
// button (1 when checked, 0 when not), a slider's position.
class ValueControl {
public:
    virtual ~ValueControl() = default;
    virtual int value() const = 0;
    virtual void setValue(int value) = 0;
    bool isChecked() const { return value() != 0; }
};

// The enabled state of a button ("合成" while the cache store runs).
class Button {
public:
    virtual ~Button() = default;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
};

// Modal message box with an OK button only.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void showMessage(const QString& text) = 0;
};

class StatusBar {
public:
    virtual ~StatusBar() = default;
    virtual void setPortStatus(const QString& text) = 0;
    virtual void setTextStats(const QString& text) = 0;
    // A notice about the console itself (its files, another console in the same folder). It
    // stays shown, with any earlier ones, until the user dismisses it. Its first line is its
    // short form, for the status bar; the whole text is for a closer look (a tooltip). The
    // same notice again adds nothing.
    virtual void showNotice(const QString& text) = 0;
    // What runs on its own: continuous playback, the internal test; empty when nothing does.
    virtual void setRunStatus(const QString& text) = 0;
    // What the chip does as far as the console knows, and the last frame's figures.
    virtual void setChipStatus(const QString& text) = 0;
};

// Everything the controller reads or writes, named by meaning; each comment gives the name the
// window gives the control (its object name, and the name of its handlers).
struct Views {
    TextBox* sendText = nullptr;              // Text3: the text 合成 sends
    LogBox* workLog = nullptr;                // Text4: 工作记录
    TextBox* hexEntry = nullptr;              // Text5: the hex frame typed by hand
    TextBox* playbackSeconds = nullptr;       // Text2: the seconds of continuous playback
    ValueControl* port = nullptr;             // Combo1: the COM number
    ValueControl* lineSpeed = nullptr;        // Combo2: the line speed
    ValueControl* voice = nullptr;            // Combo4: the voice
    ValueControl* encoding = nullptr;         // Combo5: the text's encoding
    ValueControl* cacheSegment = nullptr;     // Combo6: the cache's start segment
    ValueControl* cacheReplays = nullptr;     // Combo7: how often the cache plays
    ValueControl* interpretReplies = nullptr; // Check1: 回传解释
    ValueControl* hexPrefix = nullptr;        // Check5: "0x" before each byte
    ValueControl* timeStamps = nullptr;       // Check6: 显示时间
    ValueControl* bridgeTransport = nullptr;  // Option4: frames go to the bridge
    ValueControl* volume = nullptr;           // HScroll1
    ValueControl* speed = nullptr;            // HScroll2
    ValueControl* tone = nullptr;             // HScroll3
    Button* synthesize = nullptr;             // Command6: "合成"
    MessageSink* messages = nullptr;
    StatusBar* status = nullptr;
};

} // namespace view
