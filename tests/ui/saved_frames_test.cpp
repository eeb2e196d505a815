// 常用帧 in the window: saved from a record of the work log, changed in the panel, sent by one
// click or Ctrl+1…Ctrl+9, repeated, and kept in the remembered settings.

#include "core/console_controller.h"
#include "core/remembered_settings.h"
#include "support/form_window.h"
#include "ui/form1.h"
#include "ui/log_view.h"
#include "ui/saved_frames_panel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// These are the bytes that the typed text "FD 00 01 21" stands for, so one constant checks both
// what the panel saved and what reached the link.
const QByteArray kStatus = QByteArray::fromHex("FD000121");

// The chip's side: every frame written is answered with one 0x41.
class Answerer {
public:
    // The link is held by reference and must outlive this object. Answers only go out while an
    // event loop runs, because they come from a timer.
    explicit Answerer(testing_support::FakeSerialLink& link) : m_link(link)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // Polls the link's write count once a millisecond. Moving the mark up to the current
            // count keeps writes already seen from being answered again.
            if (m_link.writes.size() > m_answered) {
                m_answered = m_link.writes.size();
                m_link.deliver(QByteArray(1, '\x41'));
            }
        });
        m_timer.start(1);
    }

private:
    testing_support::FakeSerialLink& m_link;
    // Starting at zero means writes already on the link at construction count as unanswered, so
    // the first tick delivers a byte for them.
    qsizetype m_answered = 0;
    QTimer m_timer;
};

// Counts a phrase in the log text, not frames, so callers compare the count before and after an
// action.
int records(const QString& log)
{
    return int(log.count(QStringLiteral("发出一帧")));
}

} // namespace

// Each test slot builds its own Window, so no saved frame or log line carries over from one test
// to the next.
class SavedFramesTest : public QObject {
    Q_OBJECT

    using Window = testing_support::FormWindow;

    // Opens the log's context menu on a line and returns the action with that object name, or null
    // if the menu or action is absent. The line is scrolled into view and the log settled first,
    // because characterRect depends on the scroll position.
    static QAction* contextAction(Window& w, qint64 line, const char* name)
    {
        auto* log = w.get<ui::LogView>("Text4");
        log->ensureVisible({line, 0});
        log->settle();
        const QPoint at = log->characterRect({line, 0}).center() + QPoint(2, 0);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, log->viewport()->mapToGlobal(at));
        // sendEvent returns only after the event is handled, so the menu can be looked up at once
        // without waiting.
        QApplication::sendEvent(log->viewport(), &event);
        auto* menu = log->findChild<QMenu*>(QStringLiteral("logContextMenu"));
        return menu ? menu->findChild<QAction*>(QString::fromLatin1(name)) : nullptr;
    }

    static ui::SavedFramesPanel* panel(Window& w) { return w.form.savedFramesPanel(); }
    template <typename T> static T* part(Window& w, const char* name)
    {
        // Gives null when no child of the panel has both this object name and type T.
        return panel(w)->findChild<T*>(QString::fromLatin1(name));
    }

private Q_SLOTS:
    // The path: a frame sent from the hex box, saved from its record, set to repeat
    // every 500 ms ten times, sent by one click: ten records, and the list survives a restart.
    void aFrameSavedFromTheLogRepeatsTenTimesAndIsRemembered()
    {
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("tqx-console.conf"));
        {
            // Declared before the window that receives its address, so the window is destroyed
            // first.
            core::RememberedSettings settings(path);
            Window w;
            w.form.rememberGeometry(&settings);
            w.get<QPlainTextEdit>("Text5")->setPlainText(QStringLiteral("FD 00 01 21"));
            w.get<QPushButton>("Command29")->click();
            auto* log = w.get<ui::LogView>("Text4");
            log->settle();
            // The record is reached as the second line from the end: with 10 lines, index 8.
            QAction* keep = contextAction(w, log->store()->lineCount() - 2, "saveAsSavedFrame");
            QVERIFY(keep);
            QCOMPARE(keep->text(), QStringLiteral("保存为常用帧"));
            keep->trigger();
            QCOMPARE(panel(w)->frames().size(), 1);
            QCOMPARE(panel(w)->frames()[0].bytes, kStatus);
            QVERIFY(panel(w)->isVisible());

            part<QLineEdit>(w, "savedFrameName")->setText(QStringLiteral("查询"));
            part<QSpinBox>(w, "savedFrameEvery")->setValue(500);
            part<QSpinBox>(w, "savedFrameTimes")->setValue(10);
            part<QPushButton>(w, "savedFrameUpdate")->click();
            QCOMPARE(panel(w)->frames()[0].repeat, 10);
            QCOMPARE(panel(w)->frames()[0].waitMs, 500);

            Answerer chip(w.link);
            // The frame sent by hand above is already in the log, so only the difference counts.
            const int before = records(w.controller->logText());
            auto* button = part<QPushButton>(w, "savedFrame1");
            QVERIFY(button);
            QCOMPARE(button->text(), QStringLiteral("1 查询"));
            QElapsedTimer took;
            took.start();
            button->click();
            // qWaitFor keeps the event loop running, which both the repeat and the answering timer
            // need.
            QVERIFY(QTest::qWaitFor([&] { return !w.controller->savedFrameRepeat().running(); }, 15000));
            // Ten sends have nine gaps between them, so at least 9 * 500 = 4500 ms must pass.
            QVERIFY2(took.elapsed() >= 9 * 500, qPrintable(QString::number(took.elapsed())));
            // Longer than the 500 ms interval, so an extra send would show up in the count below.
            QTest::qWait(600); // no eleventh
            QCOMPARE(records(w.controller->logText()) - before, 10);
            QVERIFY(part<QLabel>(w, "savedFrameStatus")->text().contains(QStringLiteral("共发 10 帧")));
            settings.flush();
        }
        // A second settings object on the same path, opened after the first window and settings
        // are gone, so the list can only come from the file.
        core::RememberedSettings again(path);
        const tools::FrameListParse kept = tools::parseFrameList(again.savedFrames());
        QVERIFY(kept.ok());
        QCOMPARE(kept.frames.size(), 1);
        QCOMPARE(kept.frames[0].name, QStringLiteral("查询"));
        QCOMPARE(kept.frames[0].bytes, kStatus);
        QCOMPARE(kept.frames[0].repeat, 10);
        QCOMPARE(kept.frames[0].waitMs, 500);
        Window w;
        w.form.rememberGeometry(&again);
        QCOMPARE(panel(w)->frames().size(), 1);
    }

    // Ctrl+1 sends the first saved frame from anywhere in the window; Ctrl+2 with only one saved
    // sends nothing.
    void ctrlAndADigitSendsASavedFrame()
    {
        Window w;
        part<QLineEdit>(w, "savedFrameContent")->setText(QStringLiteral("FD 00 01 21"));
        part<QPushButton>(w, "savedFrameAdd")->click();
        QCOMPARE(panel(w)->frames().size(), 1);
        const QByteArray before = w.link.written();
        const QString typed = w.get<QPlainTextEdit>("Text3")->toPlainText();
        w.form.activateWindow();
        // Window shortcuts need an active window, so the keys must wait for it.
        QVERIFY(QTest::qWaitForWindowActive(&w.form));
        w.get<QPlainTextEdit>("Text3")->setFocus();
        // Ctrl+2 goes first: it must leave the written bytes unchanged, so the same snapshot
        // serves for Ctrl+1, which must add exactly one frame.
        QTest::keyClick(w.get<QPlainTextEdit>("Text3"), Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(w.link.written(), before);
        QTest::keyClick(w.get<QPlainTextEdit>("Text3"), Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(w.link.written(), before + kStatus);
        QCOMPARE(w.get<QPlainTextEdit>("Text3")->toPlainText(), typed); // the key typed nothing
    }

    // Typed bytes the hex box would refuse are refused here too, in the panel's own line, with
    // the character selected; nothing is saved.
    void bytesThatCannotBeReadAreNotSaved()
    {
        Window w;
        auto* content = part<QLineEdit>(w, "savedFrameContent");
        content->setText(QStringLiteral("FD 0G"));
        part<QPushButton>(w, "savedFrameAdd")->click();
        QVERIFY(panel(w)->frames().isEmpty());
        QCOMPARE(part<QLabel>(w, "savedFrameStatus")->text(), QStringLiteral("格式不匹配，不是16进制数值"));
        // In "FD 0G" the characters count from zero, space included, so G is at 4.
        QCOMPARE(content->selectionStart(), 4);
        QCOMPARE(content->selectedText(), QStringLiteral("G"));
        QVERIFY(w.messages.shown.isEmpty());
    }
};

QTEST_MAIN(SavedFramesTest)
#include "saved_frames_test.moc"
