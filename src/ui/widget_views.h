#pragma once
// The view interfaces of the controller, implemented on Qt widgets. Code that changes a value
// through them never emits the widget's change signal: the controller calls the handler itself.

#include "core/views.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

namespace ui {

// A QPlainTextEdit whose line breaks are seen as CR LF. The widget stores paragraphs (and, for
// Shift+Enter, U+2028 line separators), each one character; through this interface each is
// the two characters "\r\n", and positions are converted both ways.
class PlainTextBox : public view::TextBox {
public:
    explicit PlainTextBox(QPlainTextEdit* edit);
    QString text() const override;
    void setText(const QString& text) override;
    int length() const override;
    int selStart() const override;
    int selLength() const override;
    QString selText() const override;
    QString leftText(int count) const override;
    void setSelection(int start, int length) override;
    void setFocus() override;

    // Position conversions, public for tests: widget position <-> CR LF position.
    int toCrLf(int widgetPosition) const;
    int toWidget(int crLfPosition) const;

private:
    QString rawText() const;
    // Positions are converted through the paragraph structure (logarithmic in the text's
    // size) unless a line separator (Shift+Enter, U+2028) has ever been inserted; then by a
    // scan of the text.
    bool fastPositions() const { return !m_lineSeparators; }
    QPointer<QPlainTextEdit> m_edit;
    bool m_lineSeparators = false;
};

// The work log: appended at its end through a cursor of its own (constant time, the user's
// selection left alone), never by reassigning the whole text.
class PlainLogBox : public view::LogBox {
public:
    explicit PlainLogBox(QPlainTextEdit* edit) : m_edit(edit) {}
    void append(const QString& text) override;
    void clear() override;
    void moveCaretToEnd() override;

private:
    QPointer<QPlainTextEdit> m_edit;
};

class ComboListBox : public view::ListBox {
public:
    explicit ComboListBox(QComboBox* combo) : m_combo(combo) {}
    int currentIndex() const override;
    void setCurrentIndex(int index) override;

private:
    QPointer<QComboBox> m_combo;
};

class ButtonCheckBox : public view::CheckBox {
public:
    explicit ButtonCheckBox(QAbstractButton* button) : m_button(button) {}
    bool isChecked() const override;
    void setChecked(bool checked) override;

private:
    QPointer<QAbstractButton> m_button;
};

class ScrollSlider : public view::Slider {
public:
    explicit ScrollSlider(QScrollBar* bar) : m_bar(bar) {}
    int value() const override;
    void setValue(int value) override;

private:
    QPointer<QScrollBar> m_bar;
};

class WidgetButton : public view::Button {
public:
    explicit WidgetButton(QWidget* widget) : m_widget(widget) {}
    void setEnabled(bool enabled) override;
    bool isEnabled() const override;

private:
    QPointer<QWidget> m_widget;
};

class DialogMessages : public view::MessageSink {
public:
    explicit DialogMessages(QWidget* parent) : m_parent(parent) {}
    void showMessage(const QString& text) override;

private:
    QPointer<QWidget> m_parent;
};

class LabelStatusBar : public view::StatusBar {
public:
    LabelStatusBar(QLabel* port, QLabel* stats) : m_port(port), m_stats(stats) {}
    void setPortStatus(const QString& text) override;
    void setTextStats(const QString& text) override;

private:
    QPointer<QLabel> m_port;
    QPointer<QLabel> m_stats;
};

} // namespace ui
