// The keyboard: Ctrl+Return presses 合成 wherever the focus is, Esc presses 停止 unless a dialog,
// a list's popup or an input method's composition takes it first, and the control Tab reaches
// has a frame that can be seen.

#include "support/form_window.h"
#include "support/hex_text.h"
#include "ui/form1.h"
#include "ui/log_find_bar.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusFrame>
#include <QInputMethodEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The frame that the stop button sends; the Esc tests compare all that was written with it.
const QByteArray kStop = QByteArray::fromHex("FD000102");

// Tells a synthesis frame from a stop frame by its fourth byte, 01 against 02. The size is tested
// before that byte is read, and more than four bytes are asked for, so a frame without text does
// not pass.
bool synthesized(const QByteArray& written)
{
    return written.startsWith("\xFD") && written.size() > 4 && written[3] == '\x01';
}

} // namespace

// The tests that send keys wait for the window to be active, as shortcuts and focus depend on it.
class KeyboardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ctrlReturnSynthesizesWhereverTheFocusIs_data()
    {
        QTest::addColumn<QString>("focus");
        // The key is kept as a plain int, a type that test data can hold without being registered,
        // and is turned back into a Qt::Key when sent.
        QTest::addColumn<int>("key");
        QTest::newRow("send text") << QStringLiteral("Text3") << int(Qt::Key_Return);
        QTest::newRow("hex box") << QStringLiteral("Text5") << int(Qt::Key_Return);
        // The keypad's Enter has a key code of its own, so a shortcut bound to Return alone would
        // miss it.
        QTest::newRow("a button, keypad Enter") << QStringLiteral("Command8") << int(Qt::Key_Enter);
        QTest::newRow("a list") << QStringLiteral("Combo2") << int(Qt::Key_Return);
        QTest::newRow("the find bar") << QStringLiteral("logFindText") << int(Qt::Key_Return);
    }
    void ctrlReturnSynthesizesWhereverTheFocusIs()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        testing_support::FormWindow w;
        w.form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.form));
        auto* text3 = w.get<QPlainTextEdit>("Text3");
        text3->setPlainText(QStringLiteral("你好"));
        // The find bar is opened first, because a hidden field cannot take the focus.
        if (focus == QLatin1String("logFindText"))
            w.form.findChild<ui::LogFindBar*>(QStringLiteral("logFindBar"))->open();
        // Looked up as a plain QWidget, since the rows name text boxes, a button, a list and a
        // field of the find bar.
        QWidget* target = w.form.findChild<QWidget*>(focus);
        target->setFocus(Qt::TabFocusReason);
        // Cleared last, so that what is found afterwards was sent by the key.
        w.link.writes.clear();
        QTest::keyClick(target, Qt::Key(key), Qt::ControlModifier);
        QVERIFY2(synthesized(w.link.written()), w.link.written().toHex(' ').constData());
        QCOMPARE(text3->toPlainText(), QStringLiteral("你好")); // no line break added
    }

    // Each part empties the record of writes, gives something nearer the Esc key and expects
    // nothing to be sent. The plain case comes first, to show that Esc does stop when nothing is
    // in the way.
    void escStopsUnlessSomethingNearerTakesIt()
    {
        testing_support::FormWindow w;
        w.form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.form));
        auto* text3 = w.get<QPlainTextEdit>("Text3");
        text3->setFocus();
        w.link.writes.clear();
        QTest::keyClick(text3, Qt::Key_Escape);
        QCOMPARE(w.link.written(), kStop);

        // An input method composes "nihao": its Esc ends the composition, not the speech.
        w.link.writes.clear();
        // An input method event with preedit text and no commit string leaves the composition
        // open.
        QInputMethodEvent composing(QStringLiteral("nihao"), {});
        QApplication::sendEvent(text3, &composing);
        QTest::keyClick(text3, Qt::Key_Escape);
        QVERIFY(w.link.written().isEmpty());
        QInputMethodEvent committed;
        committed.setCommitString(QStringLiteral("你好"));
        // The commit string ends the composition. The same key in the same box then stops again,
        // so it was the composition alone that held it back.
        QApplication::sendEvent(text3, &committed);
        QTest::keyClick(text3, Qt::Key_Escape);
        QCOMPARE(w.link.written(), kStop);

        // A list's popup closes on Esc.
        w.link.writes.clear();
        auto* combo2 = w.get<QComboBox>("Combo2");
        combo2->showPopup();
        QTRY_VERIFY(QApplication::activePopupWidget());
        // The key is sent to the popup, which has the keyboard while it is open, and not to the
        // list it belongs to.
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QVERIFY(w.link.written().isEmpty());

        // The work log's find bar closes on Esc.
        w.link.writes.clear();
        auto* findBar = w.form.findChild<ui::LogFindBar*>(QStringLiteral("logFindBar"));
        QVERIFY(findBar);
        findBar->open();
        auto* findText = w.form.findChild<QWidget*>(QStringLiteral("logFindText"));
        // open() may move the focus a little later, and Esc has to go to the field that really has
        // it.
        QTRY_VERIFY(findText->hasFocus());
        QTest::keyClick(findText, Qt::Key_Escape);
        QTRY_VERIFY(!findBar->isVisible());
        QVERIFY(w.link.written().isEmpty());

        // So does a dialog.
        QMessageBox box(QMessageBox::Information, QStringLiteral("tqx"), QStringLiteral("…"), QMessageBox::Ok,
                        &w.form);
        // open() returns at once, where exec() would hold the test here until the box was closed.
        box.open();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QTest::keyClick(&box, Qt::Key_Escape);
        QTRY_VERIFY(!box.isVisible());
        QVERIFY(w.link.written().isEmpty());
    }

    // How the focus arrived decides about the frame: the Tab key brings it, a mouse click takes it
    // away.
    void tabShowsAFocusFrameAClickDoesNot()
    {
        testing_support::FormWindow w;
        w.form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.form));
        auto* command6 = w.get<QPushButton>("Command6");
        auto* command7 = w.get<QPushButton>("Command7");
        command6->setFocus(Qt::TabFocusReason);
        // A real Tab key moves the focus on to the next control, so the order of the two buttons
        // is checked as well.
        QTest::keyClick(command6, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), command7);
        auto* frame = w.form.findChild<QFocusFrame*>(QStringLiteral("focusFrame"));
        QVERIFY(frame);
        QCOMPARE(frame->widget(), command7);
        QTRY_VERIFY(frame->isVisible());
        // The two geometries have different parents, so the button's is moved into the coordinates
        // of the frame's parent. A button at (10, 5) in a group at (8, 40) there is compared at
        // (18, 45).
        QVERIFY(frame->geometry().contains(command7->geometry().translated(
            command7->parentWidget()->mapTo(frame->parentWidget(), QPoint(0, 0)))));

        auto* command8 = w.get<QPushButton>("Command8");
        QTest::mouseClick(command8, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), command8);
        // The button has the focus, yet the frame is attached to nothing.
        QCOMPARE(frame->widget(), nullptr);
    }

    // The keys are told to the user through the tooltips, so these have to follow if a shortcut
    // changes.
    void theTooltipsOfSynthesizeAndStopNameTheirKeys()
    {
        testing_support::FormWindow w;
        QVERIFY(w.get<QPushButton>("Command6")->toolTip().contains(QStringLiteral("Ctrl+Enter")));
        QVERIFY(w.get<QPushButton>("Command7")->toolTip().contains(QStringLiteral("Esc")));
    }
};

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
