#include "ui/log_find_bar.h"

#include "ui/log_view.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace ui {

LogFindBar::LogFindBar(LogView* view, QWidget* parent) : QWidget(parent), m_view(view)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(4);
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("logFindText"));
    m_text->setAccessibleName(tr("查找"));
    m_text->setPlaceholderText(tr("查找"));
    m_text->installEventFilter(this);
    // Room for a long needle, not the whole width of a wide log: on a small screen the box stays
    // in sight beside its buttons.
    m_text->setMaximumWidth(m_text->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 48);
    m_previous = new QToolButton(this);
    m_previous->setObjectName(QStringLiteral("logFindPrevious"));
    m_previous->setArrowType(Qt::UpArrow);
    m_previous->setAccessibleName(tr("上一个"));
    m_previous->setToolTip(tr("上一个（Shift+Enter）"));
    m_next = new QToolButton(this);
    m_next->setObjectName(QStringLiteral("logFindNext"));
    m_next->setArrowType(Qt::DownArrow);
    m_next->setAccessibleName(tr("下一个"));
    m_next->setToolTip(tr("下一个（Enter）"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("logFindStatus"));
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("logFindClose"));
    m_close->setText(QStringLiteral("×"));
    m_close->setAccessibleName(tr("关闭查找"));
    m_close->setToolTip(tr("关闭查找（Esc）"));
    m_close->setAutoRaise(true);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_previous);
    layout->addWidget(m_next);
    layout->addWidget(m_status, 1);
    layout->addWidget(m_close);
    hide();

    connect(m_view, &LogView::findRequested, this, &LogFindBar::open);
    connect(m_text, &QLineEdit::textEdited, this, [this] { search(false, true); });
    connect(m_previous, &QToolButton::clicked, this, [this] { search(true, false); });
    connect(m_next, &QToolButton::clicked, this, [this] { search(false, false); });
    connect(m_close, &QToolButton::clicked, this, &LogFindBar::close);
    connect(m_view, &LogView::shownChanged, this, &LogFindBar::followLog);
    connect(m_view, &LogView::found, this, [this](bool matched) {
        if (matched)
            countMatches();
        else
            m_status->setText(tr("无匹配"));
    });
    m_countTimer.setInterval(0);
    connect(&m_countTimer, &QTimer::timeout, this, [this] {
        if (!m_count || m_count->step(LogView::kSliceMs)) {
            m_countTimer.stop();
            showCount();
        }
    });
}

void LogFindBar::countMatches()
{
    // A search of the bar's own: the box may be searched from elsewhere too.
    const core::LogStore* store = m_view->store();
    if (!store || !isVisible() || m_text->text().isEmpty() || !m_view->hasSelection())
        return;
    if (!m_count || m_count->needle() != m_text->text() || &m_count->store() != store)
        m_count = std::make_unique<core::LogMatchCount>(*store, m_text->text());
    m_match = std::min(m_view->anchor(), m_view->caret());
    m_matchClearings = store->clearings();
    if (m_count->step(LogView::kSliceMs)) {
        showCount();
        return;
    }
    m_status->setText(tr("计数中…"));
    m_countTimer.start();
}

bool LogFindBar::matchGone()
{
    const core::LogStore* store = m_view->store();
    if (store == &m_count->store() && store->clearings() == m_matchClearings)
        return false;
    // The match went with the lines it was in.
    m_match.reset();
    m_countTimer.stop();
    m_status->setText(tr("无匹配"));
    return true;
}

void LogFindBar::showCount()
{
    if (!m_count || !m_match || matchGone())
        return;
    m_status->setText(tr("第 %1 个，共 %2 个").arg(m_count->ordinal(*m_match)).arg(m_count->total()));
}

void LogFindBar::followLog()
{
    if (!m_match || !m_count || !isVisible() || matchGone())
        return;
    // Lines are only added at the end: the match keeps its place and its number, the total
    // counts the new lines too.
    if (m_countTimer.isActive() || m_count->done())
        return;
    if (m_count->step(LogView::kSliceMs))
        showCount();
    else
        m_countTimer.start();
}

void LogFindBar::open()
{
    // The clear button's icon costs some 9 ms to load, a sixth of the window's start-up; the
    // bar is hidden until first opened, so the button is made then.
    m_text->setClearButtonEnabled(true);
    show();
    m_text->setFocus(Qt::ShortcutFocusReason);
    m_text->selectAll();
}

void LogFindBar::close()
{
    m_view->cancelFind();
    m_countTimer.stop();
    m_match.reset();
    m_status->clear();
    hide();
    m_view->setFocus(Qt::OtherFocusReason);
}

QString LogFindBar::status() const
{
    return m_status->text();
}

void LogFindBar::search(bool backward, bool fromSelectionStart)
{
    m_countTimer.stop();
    m_match.reset();
    if (m_text->text().isEmpty()) {
        m_view->cancelFind();
        m_status->clear();
        return;
    }
    m_status->setText(tr("查找中…"));
    m_view->find(m_text->text(), backward, fromSelectionStart);
}

bool LogFindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_text)
        return QWidget::eventFilter(watched, event);
    // Esc, Enter and Shift+Enter; Ctrl+Enter stays 合成, as everywhere in the window.
    const auto isOurs = [](const QKeyEvent* key) {
        // The Enter of the number pad carries KeypadModifier; without masking it out, that key
        // would not count as plain Enter.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Escape)
            return true;
        return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
               (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier);
    };
    // Qt sends ShortcutOverride first; accepting it makes the same key come again as a KeyPress,
    // which the branch below acts on.
    if (event->type() == QEvent::ShortcutOverride && isOurs(static_cast<QKeyEvent*>(event))) {
        // Esc and Enter belong to the find bar while it has the focus, not to a window-wide key.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress && isOurs(static_cast<QKeyEvent*>(event))) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        search(key->modifiers() & Qt::ShiftModifier, false);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ui
