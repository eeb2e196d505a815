#include "ui/widget_views.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdio>

namespace ui {

namespace {

// The document's raw text and a cursor's selected text mark the end of a paragraph with U+2029,
// not with a line feed, so both forms are accepted.
bool isBreak(QChar c)
{
    return c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == QLatin1Char('\n');
}

// CR LF, a lone CR and a line separator each become one paragraph break, in one pass.
QString toWidgetText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r')) {
            out += QLatin1Char('\n');
            // The LF of a CR LF pair is stepped over; it would otherwise add an empty paragraph
            // after each line. "a\r\nb\rc" becomes "a\nb\nc".
            if (i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else if (c == QChar::LineSeparator) {
            out += QLatin1Char('\n');
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------- PlainTextBox

ParagraphTextEdit::ParagraphTextEdit(QWidget* parent) : QPlainTextEdit(parent) {}

void ParagraphTextEdit::keyPressEvent(QKeyEvent* event)
{
    // Shift+Enter would insert a line separator inside the paragraph; here every line break is
    // a paragraph, the one kind of break the chip's CR LF maps to.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & Qt::ShiftModifier) && !(event->modifiers() & Qt::ControlModifier)) {
        textCursor().insertText(QStringLiteral("\n"));
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// Pasted and dropped text goes in plain, with its breaks made paragraphs as in setText(), and
// replaces any selection. Only data without text is left to the base class.
void ParagraphTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (!source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    textCursor().insertText(toWidgetText(source->text()));
}

PlainTextBox::PlainTextBox(QPlainTextEdit* edit) : m_edit(edit)
{
    // An interval of zero fires once per pass of the event loop, so keys and repaints are handled
    // between two pieces.
    m_loadTimer.setInterval(0);
    QObject::connect(&m_loadTimer, &QTimer::timeout, edit, [this] { loadNextPiece(); });
}

// Returns the position after the piece's last character. A piece cut by the paragraph limit keeps
// its last break: with a limit of 2, "a\n\nb" read from 0 ends at 3, and "b" begins the next
// piece.
qsizetype PlainTextBox::pieceEnd(const QString& paragraphs, qsizetype from)
{
    // Each paragraph costs the widget about as much as a few hundred characters: a piece is
    // bounded in both, so that a text of empty lines loads as smoothly as one of long lines.
    const qsizetype end = std::min(paragraphs.size(), from + kLoadPiece);
    qsizetype breaks = 0;
    for (qsizetype i = from; i < end; ++i) {
        if (paragraphs[i] == QLatin1Char('\n') && ++breaks == kLoadPieceParagraphs)
            return i + 1;
    }
    return end;
}

void PlainTextBox::loadNextPiece()
{
    if (!m_edit || m_pending.isEmpty()) {
        m_loadTimer.stop();
        return;
    }
    const qsizetype end = pieceEnd(m_pending, m_pendingAt);
    // A cursor made on the document can still insert while the widget is read-only, which holds
    // off only the user's own editing.
    QTextCursor cursor(m_edit->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(m_pending.mid(m_pendingAt, end - m_pendingAt));
    m_pendingAt = end;
    // With the last piece in, the box is handed back to the user. Undo is switched on only now, so
    // its history starts empty and cannot take loaded pieces out again.
    if (m_pendingAt >= m_pending.size()) {
        m_pending.clear();
        m_pendingAt = 0;
        m_loadTimer.stop();
        m_edit->document()->setUndoRedoEnabled(true);
        m_edit->setReadOnly(false);
    }
}

QString PlainTextBox::rawText() const
{
    // toRawText keeps non-breaking spaces and the separators as they are stored.
    return m_edit ? m_edit->document()->toRawText() : QString();
}

QString PlainTextBox::text() const
{
    const QString raw = rawText();
    QString out;
    // Each break grows by one character, so this leaves room for one break in 16: 1600 characters
    // reserve 1700, enough for 100 breaks.
    out.reserve(raw.size() + raw.size() / 16);
    for (const QChar c : raw) {
        if (isBreak(c))
            out += QLatin1String("\r\n");
        else
            out += c;
    }
    return out;
}

// Replaces the whole text. A short one is in place on return; of a long one only the first piece
// is, and until the timer has added the rest, text() and length() cover just what is loaded.
void PlainTextBox::setText(const QString& text)
{
    if (!m_edit)
        return;
    // A load still under way is dropped first, or its remaining pieces would be appended to the
    // new text.
    m_loadTimer.stop();
    m_pending.clear();
    m_pendingAt = 0;
    QString paragraphs = toWidgetText(text);
    const qsizetype first = pieceEnd(paragraphs, 0);
    if (first == paragraphs.size()) {
        // An interrupted load may have left the widget read-only with undo off, so both are put
        // back here as well.
        m_edit->document()->setUndoRedoEnabled(true);
        m_edit->setReadOnly(false);
        m_edit->setPlainText(paragraphs);
        return;
    }
    m_edit->setPlainText(paragraphs.left(first));
    m_pending = std::move(paragraphs);
    m_pendingAt = first;
    // Typing between two pieces would mix with text that is still arriving.
    m_edit->setReadOnly(true);
    m_edit->document()->setUndoRedoEnabled(false); // the pieces are not edits to undo
    m_loadTimer.start();
}

int PlainTextBox::length() const
{
    if (!m_edit)
        return 0;
    const QTextDocument* doc = m_edit->document();
    // characterCount() includes the separator that ends the last paragraph, hence the first minus
    // one. Each break between paragraphs then counts once more for its CR: "ab" and "cd" give 5 +
    // 1 = 6, the length of "ab\r\ncd".
    return (doc->characterCount() - 1) + (doc->blockCount() - 1);
}

// The block number equals the count of breaks before the position, and each adds one. In
// "ab\r\ncd" the widget's position 3, before the c, becomes 4.
int PlainTextBox::toCrLf(int widgetPosition) const
{
    if (!m_edit)
        return 0;
    const QTextDocument* doc = m_edit->document();
    const int end = std::clamp(widgetPosition, 0, doc->characterCount() - 1);
    return end + doc->findBlock(end).blockNumber();
}

int PlainTextBox::toWidget(int crLfPosition) const
{
    // A position between the CR and the LF of a break falls back to the break itself.
    if (!m_edit)
        return 0;
    const QTextDocument* doc = m_edit->document();
    // The last paragraph whose start, counted with CR LF breaks, is at or before the position.
    int lo = 0, hi = doc->blockCount() - 1;
    while (lo < hi) {
        // Rounded up, so that lo = mid makes progress: with lo 0 and hi 1, rounding down would
        // pick 0 again without end.
        const int mid = (lo + hi + 1) / 2;
        if (doc->findBlockByNumber(mid).position() + mid <= crLfPosition)
            lo = mid;
        else
            hi = mid - 1;
    }
    const QTextBlock block = doc->findBlockByNumber(lo);
    // For "ab\r\ncd", position 4 finds the second paragraph and gives 3. Position 3, inside the
    // break, finds the first with 3 characters to go, which the next line cuts to 2, the end of
    // "ab". A negative position gives 0, and one past the end gives the end.
    const int within = std::max(0, crLfPosition - (block.position() + lo));
    return std::min(block.position() + std::min(within, block.length() - 1), doc->characterCount() - 1);
}

int PlainTextBox::selStart() const
{
    return m_edit ? toCrLf(m_edit->textCursor().selectionStart()) : 0;
}

int PlainTextBox::selLength() const
{
    if (!m_edit)
        return 0;
    const QTextCursor cursor = m_edit->textCursor();
    // Converting both ends counts the breaks between them twice: "b", a break and "c" selected
    // give 4, matching the length of selText().
    return toCrLf(cursor.selectionEnd()) - toCrLf(cursor.selectionStart());
}

namespace {

QString crLfFromSelection(QString selected)
{
    QString out;
    out.reserve(selected.size() + selected.size() / 16);
    for (const QChar c : selected) {
        if (isBreak(c))
            out += QLatin1String("\r\n");
        else
            out += c;
    }
    return out;
}

} // namespace

QString PlainTextBox::selText() const
{
    return m_edit ? crLfFromSelection(m_edit->textCursor().selectedText()) : QString();
}

// Selects from the start of the document with a cursor of its own, so the user's selection stays.
// A count that ends inside a break drops the break whole: 3 characters of "ab\r\ncd" give "ab",
// not a lone CR.
QString PlainTextBox::leftText(int count) const
{
    if (!m_edit)
        return QString();
    QTextCursor cursor(m_edit->document());
    cursor.setPosition(toWidget(count), QTextCursor::KeepAnchor);
    return crLfFromSelection(cursor.selectedText()).left(count);
}

void PlainTextBox::setSelection(int start, int length)
{
    if (!m_edit)
        return;
    const int total = this->length();
    start = std::clamp(start, 0, total);
    // The length is held to what is left after the start: of 6 characters, start 4 and length 10
    // select 2.
    length = std::clamp(length, 0, total - start);
    QTextCursor cursor(m_edit->document());
    cursor.setPosition(toWidget(start));
    cursor.setPosition(toWidget(start + length), QTextCursor::KeepAnchor);
    // The widget's selection changes only here; until then the positions were set on a separate
    // cursor.
    m_edit->setTextCursor(cursor);
}

void PlainTextBox::setFocus()
{
    // A hidden or minimized window cannot take the focus; the selection is kept either way.
    if (m_edit && m_edit->isVisible())
        m_edit->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------- lists, boxes, sliders

int ComboListBox::value() const
{
    return m_combo ? m_combo->currentIndex() : -1;
}

void ComboListBox::setValue(int index)
{
    if (!m_combo)
        return;
    const QSignalBlocker block(m_combo);
    m_combo->setCurrentIndex(index);
}

int ButtonCheckBox::value() const
{
    return m_button && m_button->isChecked() ? 1 : 0;
}

void ButtonCheckBox::setValue(int checked)
{
    if (!m_button)
        return;
    const QSignalBlocker block(m_button);
    m_button->setChecked(checked != 0);
}

int ScrollSlider::value() const
{
    return m_bar ? m_bar->value() : 0;
}

void ScrollSlider::setValue(int value)
{
    if (!m_bar)
        return;
    // Blocked until the method returns. The scroll bar still holds the value to its range, so
    // value() may then differ from what was passed.
    const QSignalBlocker block(m_bar);
    m_bar->setValue(value);
}

void WidgetButton::setEnabled(bool enabled)
{
    if (m_widget)
        m_widget->setEnabled(enabled);
}

// QWidget also reports false while a parent is disabled, even after setEnabled(true).
bool WidgetButton::isEnabled() const
{
    return m_widget && m_widget->isEnabled();
}

// Writing to standard error returns at once. The box holds the caller until it is closed, while
// its own event loop goes on delivering timers and other events.
void DialogMessages::showMessage(const QString& text)
{
    if (m_toStandardError) {
        std::fprintf(stderr, "tqx-console: %s\n", qPrintable(text));
        return;
    }
    QMessageBox box(QMessageBox::Information, QStringLiteral("TQX2740"), text, QMessageBox::Ok, m_parent);
    box.exec();
}

LabelStatusBar::LabelStatusBar(QLabel* port, QLabel* run, QLabel* stats, QAbstractButton* notice,
                               QLabel* chip)
    : m_port(port), m_run(run), m_chip(chip), m_stats(stats), m_notice(notice),
      m_noticeName(notice->accessibleName())
{
    m_notice->hide();
    QObject::connect(m_notice, &QAbstractButton::clicked, m_notice, [this] {
        m_notices.clear();
        m_notice->setAccessibleName(m_noticeName);
        m_notice->setAccessibleDescription(QString());
        m_notice->setText(QString());
        m_notice->setToolTip(QString());
        m_notice->hide();
    });
    if (m_port)
        m_port->setAccessibleDescription(QCoreApplication::translate("ui::LabelStatusBar", "端口状态"));
    if (m_chip) {
        m_chip->setAccessibleDescription(m_chip->accessibleName());
        m_chip->setAccessibleName(m_chip->text());
    }
    m_frame.setSingleShot(true);
    m_frame.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_frame, &QTimer::timeout, [this] { showPendingChip(); });
}

namespace {

// The name first: a label whose name is set sends no event of its own for its text.
void showWhole(QLabel* label, const QString& text)
{
    if (label->accessibleName() != text)
        label->setAccessibleName(text);
    label->setText(text);
}

} // namespace

void LabelStatusBar::showNotice(const QString& text)
{
    if (!m_notice || m_notices.contains(text))
        return;
    m_notices << text;
    QStringList shortForms;
    for (const QString& notice : std::as_const(m_notices))
        shortForms << notice.section(QLatin1Char('\n'), 0, 0);
    const QString shown = shortForms.join(QCoreApplication::translate("ui::LabelStatusBar", "；"));
    // The name before the text: what the button's own event for its text makes a screen reader
    // read is the new name.
    m_notice->setAccessibleDescription(m_notices.join(QLatin1Char('\n')));
    m_notice->setAccessibleName(m_noticeName + QCoreApplication::translate("ui::LabelStatusBar", "：") +
                                shown);
    m_notice->setText(shown);
    m_notice->setToolTip(m_notices.join(QLatin1Char('\n')) +
                         QCoreApplication::translate("ui::LabelStatusBar", "\n（点击关闭此提示）"));
    m_notice->show();
}

// The port's field, the text's figures and the run's countdown change at the user's hand or once
// a second: shown at once.
void LabelStatusBar::setPortStatus(const QString& text)
{
    if (m_port)
        showWhole(m_port, text);
}

void LabelStatusBar::setTextStats(const QString& text)
{
    if (m_stats)
        m_stats->setText(text);
}

// The label is hidden while its text is empty. An unchanged text returns early, so visibility is
// decided only when the text changes.
void LabelStatusBar::setRunStatus(const QString& text)
{
    if (!m_run || m_run->text() == text)
        return;
    m_run->setText(text);
    m_run->setVisible(!text.isEmpty());
}

// The chip's field follows every frame and reply, hundreds a second in a fast run: a text is
// shown at once when the field last changed a frame (16 ms) ago or more, else at the end of that
// frame, the newest of its texts. The bar is laid out and drawn for it at most once a frame.
void LabelStatusBar::setChipStatus(const QString& text)
{
    constexpr qint64 kFrameMs = 16;
    m_pendingChip = text;
    if (m_frame.isActive())
        return;
    const qint64 since = m_sinceChipShown.isValid() ? m_sinceChipShown.elapsed() : kFrameMs;
    if (since >= kFrameMs)
        showPendingChip();
    else
        m_frame.start(int(kFrameMs - since));
}

void LabelStatusBar::showPendingChip()
{
    const std::optional<QString> text = std::exchange(m_pendingChip, std::nullopt);
    // A text as it was is no change: the bar is neither laid out nor drawn again for it.
    if (!text || !m_chip || m_chip->text() == *text)
        return;
    m_sinceChipShown.start();
    showWhole(m_chip, *text);
}

} // namespace ui
