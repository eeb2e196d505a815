#pragma once
// The view interfaces of the controller, implemented on Qt widgets. Code that changes a value
// through them never emits the widget's change signal: the controller calls the handler itself.

#include "core/views.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <optional>

namespace ui {

// A text edit whose every line break is a paragraph: typed Shift+Enter and pasted line
// separators become paragraphs too, so that positions can be counted through the paragraphs.
class ParagraphTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ParagraphTextEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
};

// A QPlainTextEdit whose line breaks are seen as CR LF. The widget stores paragraphs, each
// break one character; through this interface each is the two characters "\r\n", and
// positions are converted both ways through the paragraph structure, in logarithmic time.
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

    // A long text goes into the widget a piece at a time (at most kLoadPiece characters and
    // kLoadPieceParagraphs paragraphs), between events, so that the window answers while it
    // loads; the box is read-only meanwhile.
    bool isLoading() const { return !m_pending.isEmpty(); }
    static constexpr qsizetype kLoadPiece = 64 * 1024;
    static constexpr qsizetype kLoadPieceParagraphs = 2048;

private:
    QString rawText() const;
    static qsizetype pieceEnd(const QString& paragraphs, qsizetype from);
    void loadNextPiece();
    QPointer<QPlainTextEdit> m_edit;
    QTimer m_loadTimer;
    QString m_pending;
    qsizetype m_pendingAt = 0;
};

// The value controls change their widget without its signals: the controller calls the
// handler itself, once, when code changes a value.
class ComboListBox : public view::ValueControl {
public:
    explicit ComboListBox(QComboBox* combo) : m_combo(combo) {}
    int value() const override;
    void setValue(int index) override;

private:
    QPointer<QComboBox> m_combo;
};

class ButtonCheckBox : public view::ValueControl {
public:
    explicit ButtonCheckBox(QAbstractButton* button) : m_button(button) {}
    int value() const override;
    void setValue(int checked) override;

private:
    QPointer<QAbstractButton> m_button;
};

class ScrollSlider : public view::ValueControl {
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
    // The program is ending: no box can be answered any more, so messages go to standard error.
    void writeToStandardError() { m_toStandardError = true; }

private:
    QPointer<QWidget> m_parent;
    bool m_toStandardError = false;
};

// The notice field is a flat button: it stays until the user clicks it (or presses it with the
// keyboard), which dismisses every notice shown so far. The port field, the chip's field and the
// notice carry their whole text as their accessible name, so a change of it is announced (Qt's
// name-changed event) and a screen reader reads what the bar shows, however narrow the bar; what
// each field is stays in its accessible description (芯片状态, 端口状态; the notice's whole
// text, all its lines, in its description).
class LabelStatusBar : public view::StatusBar {
public:
    LabelStatusBar(QLabel* port, QLabel* run, QLabel* stats, QAbstractButton* notice, QLabel* chip = nullptr);
    void setPortStatus(const QString& text) override;
    void setTextStats(const QString& text) override;
    void setRunStatus(const QString& text) override;
    void setChipStatus(const QString& text) override;
    void showNotice(const QString& text) override;

private:
    void showPendingChip();

    QPointer<QLabel> m_port;
    QPointer<QLabel> m_run;
    QPointer<QLabel> m_chip;
    QPointer<QLabel> m_stats;
    QPointer<QAbstractButton> m_notice;
    QString m_noticeName; // what the notice field is called with no notice in it
    QStringList m_notices;
    std::optional<QString> m_pendingChip;
    QTimer m_frame; // the end of the frame in which the chip's field last changed
    QElapsedTimer m_sinceChipShown;
};

} // namespace ui
