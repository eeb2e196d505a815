#pragma once
// In-memory implementations of the view interfaces, for tests and benchmarks: they hold what a
// widget would hold and record what was shown.

#include "core/views.h"

#include <QStringList>
#include <memory>
#include <vector>

namespace view {

class MemoryTextBox : public TextBox {
public:
    QString text() const override { return m_text; }
    void setText(const QString& text) override;
    int length() const override { return int(m_text.size()); }
    int selStart() const override { return m_selStart; }
    int selLength() const override { return m_selLength; }
    void setSelection(int start, int length) override;
    void setFocus() override { ++focusCount; }
    // Calls are only counted, as there is no real focus to move.
    int focusCount = 0;

private:
    QString m_text;
    int m_selStart = 0;
    int m_selLength = 0;
};

// The work log's box: what it shows is the store's text.
class MemoryLogBox : public LogBox {
public:
    void showStore(const core::LogStore* store) override { m_store = store; }
    void grew() override {}
    void clear() override {}
    void moveCaretToEnd() override { ++caretMoves; }
    QString text() const;
    const core::LogStore* store() const { return m_store; }
    int caretMoves = 0;

private:
    const core::LogStore* m_store = nullptr;
};

// A list: its value is the chosen entry.
class MemoryListBox : public ValueControl {
public:
    explicit MemoryListBox(int count = 0) : m_count(count) {}
    int value() const override { return m_index; }
    // The index is stored unchecked against the count, so a test must stay in range itself.
    void setValue(int index) override { m_index = index; }
    int currentIndex() const { return m_index; }
    void setCurrentIndex(int index) { m_index = index; }
    int count() const { return m_count; }

private:
    int m_count;
    // Nothing is chosen until a value is set.
    int m_index = -1;
};

// A check box or option button: its value is 1 when checked.
class MemoryCheckBox : public ValueControl {
public:
    explicit MemoryCheckBox(bool checked = false) : m_checked(checked) {}
    int value() const override { return m_checked ? 1 : 0; }
    // Any non-zero value checks the box, so setting 5 reads back as 1.
    void setValue(int value) override { m_checked = value != 0; }
    void setChecked(bool checked) { m_checked = checked; }

private:
    bool m_checked;
};

class MemorySlider : public ValueControl {
public:
    explicit MemorySlider(int value = 6) : m_value(value) {}
    int value() const override { return m_value; }
    // Kept as given, with no range applied.
    void setValue(int value) override { m_value = value; }

private:
    int m_value;
};

class MemoryButton : public Button {
public:
    void setEnabled(bool enabled) override { m_enabled = enabled; }
    bool isEnabled() const override { return m_enabled; }

private:
    bool m_enabled = true;
};

class MemoryMessages : public MessageSink {
public:
    // Returns at once instead of waiting for an answer, and keeps the messages in the order shown.
    void showMessage(const QString& text) override { shown << text; }
    QStringList shown;
};

// Port, chip, text and run status each keep only the latest text, while notices pile up so that a
// test can look for an earlier one.
class MemoryStatusBar : public StatusBar {
public:
    void setPortStatus(const QString& text) override { port = text; }
    void setTextStats(const QString& text) override { stats = text; }
    void showNotice(const QString& text) override { notices << text; }
    void setRunStatus(const QString& text) override { run = text; }
    void setChipStatus(const QString& text) override { chip = text; }
    QString port;
    QString chip;
    QString stats;
    QString run;
    QStringList notices;
};

// A whole window's worth of in-memory controls, with the design-time contents of the window.
class MemoryWindow {
public:
    MemoryWindow();
    Views views();

    MemoryTextBox Text3, Text5, Text2;
    MemoryLogBox Text4;
    // The numbers are entry counts, not choices: each list still starts at index -1.
    MemoryListBox Combo1{20}, Combo2{4}, Combo4{6}, Combo5{5}, Combo6{16}, Combo7{15};
    MemoryCheckBox Check1{true}, Check5{false}, Check6{false}, Option4{false};
    MemorySlider HScroll1, HScroll2, HScroll3;
    MemoryButton Command6;
    MemoryMessages messages;
    MemoryStatusBar status;
};

} // namespace view
