// The internal controls of the window: hidden and unavailable as designed, available with the
// engineering mode in a row of their own that overlaps nothing, and the internal test started,
// followed and stopped from the window. Runs on the offscreen platform.

#include "core/console_controller.h"
#include "demo/internal_test_cycle.h"
#include "support/form_window.h"
#include "support/held_step_timer.h"
#include "ui/form1.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// Builds the real form with its console once per test run and reads the result back through
// widgets found by object name. The constructor flag of Window decides whether the engineering
// mode is on, and with it which controls the checks expect. Timing comes from a held timer that
// moves only when a test fires it, so a cycle lasting minutes runs without waiting. The table
// below pairs each button's object name with its idle caption, and the visibility, naming and
// fitting checks all loop over it.
const std::pair<const char*, const char*> kInternalButtons[] = {
    {"Command14", "内部测试"},
    {"Command3", "内部连续播放"},
    {"Command12", "内部版本查询"},
};

// Asks Qt's accessibility layer, as a screen reader would, instead of reading the widget's own
// property. A widget without an interface gives an empty string, so a comparison with a caption
// fails instead of crashing.
QString accessibleName(QWidget* widget)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
    return a ? a->text(QAccessible::Name) : QString();
}

} // namespace

class InternalControlsTest : public QObject {
    Q_OBJECT

    // The internal test's clock, made before the window so that its console can take it.
    struct HeldClock {
        // The raw pointer stays here for firing and inspecting the timer after ownership has moved
        // on, so it may be used only while the console lives.
        testing_support::HeldStepTimer* timer = new testing_support::HeldStepTimer; // the console owns it
        static core::ConsoleClocks clocks(testing_support::HeldStepTimer* timer)
        {
            core::ConsoleClocks c;
            // Takes ownership of the timer: call this once per timer, or two owners would delete
            // it.
            c.internalTest.reset(timer);
            return c;
        }
    };
    // HeldClock must stay the first base. Bases are constructed in the order listed, and
    // FormWindow's arguments already read the timer.
    struct Window : HeldClock, testing_support::FormWindow {
        explicit Window(bool engineering) : FormWindow(engineering, {}, clocks(timer)) {}
        QString runStatus() { return get<QLabel>("runStatus")->text(); }
    };

    // The visible widgets of a parent, each pair of them apart and each inside it.
    static void checkApart(QWidget* parent, const char* where)
    {
        QList<QWidget*> shown;
        for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // Hidden children take no part in the layout seen, and a child that is a window has
            // its geometry in screen coordinates, not the parent's.
            if (child->isVisible() && !child->isWindow())
                shown << child;
        }
        // Starting j after i compares each pair once: 4 widgets give 6 pairs. Rectangles that only
        // touch do not intersect. A failed check leaves this helper only; the calling test goes on
        // but is still marked as failed.
        for (int i = 0; i < shown.size(); ++i) {
            QVERIFY2(
                parent->rect().contains(shown[i]->geometry()),
                qPrintable(QStringLiteral("%1: %2 leaves its parent").arg(where, shown[i]->objectName())));
            for (int j = i + 1; j < shown.size(); ++j)
                QVERIFY2(!shown[i]->geometry().intersects(shown[j]->geometry()),
                         qPrintable(QStringLiteral("%1: %2 overlaps %3")
                                        .arg(where, shown[i]->objectName(), shown[j]->objectName())));
        }
    }

private Q_SLOTS:
    void withoutTheOptionTheyStayHiddenAndTheLogKeepsItsPlace()
    {
        Window w(false);
        for (const auto& [name, caption] : kInternalButtons)
            QVERIFY2(!w.get<QPushButton>(name)->isVisible(), name);
        QVERIFY(!w.get<QPlainTextEdit>("Text2")->isVisible());
        // The row is not found at all here, whereas the buttons and Text2 exist and are merely
        // hidden.
        QVERIFY(!w.get<QWidget>("internalRow"));
        QVERIFY(!w.get<QRadioButton>("Option4")->isEnabled());
        QCOMPARE(w.get<QWidget>("Frame2")->geometry(), QRect(8, 328, 561, 169));
        QVERIFY(!w.get<QLabel>("runStatus")->isVisible());
    }

    void withTheOptionTheyAreAvailableAndNamedByTheirCaptions()
    {
        Window w(true);
        for (const auto& [name, caption] : kInternalButtons) {
            auto* button = w.get<QPushButton>(name);
            QVERIFY2(button->isVisible() && button->isEnabled(), name);
            QCOMPARE(accessibleName(button), QString::fromUtf8(caption));
        }
        auto* text2 = w.get<QPlainTextEdit>("Text2");
        QVERIFY(text2->isVisible() && text2->isEnabled());
        QCOMPARE(accessibleName(text2), QStringLiteral("连续播放秒数"));
        auto* option4 = w.get<QRadioButton>("Option4");
        QVERIFY(option4->isVisible() && option4->isEnabled());
        QCOMPARE(accessibleName(option4), QStringLiteral("内部USB(SPI)"));
    }

    void tabGoesThroughTheRowBetweenTheCacheListsAndTheWorkLog()
    {
        Window w(true);
        w.form.activateWindow();
        // Keyboard focus needs an active window; without one focusWidget() could be null in the
        // loop below.
        QVERIFY(QTest::qWaitForWindowActive(&w.form));
        w.get<QWidget>("Combo7")->setFocus();
        QStringList order;
        for (int i = 0; i < 5; ++i) {
            // Each Tab goes to the widget focused at that moment, so the five presses form one
            // chain from Combo7. Reaching Text4 also proves that Text2, a text edit, passes Tab on
            // instead of inserting it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(order, (QStringList{"Command14", "Command12", "Command3", "Text2", "Text4"}));
    }

    void nothingOverlapsAtTheNormalSizeOrLarger_data()
    {
        QTest::addColumn<QSize>("extra");
        QTest::newRow("normal") << QSize(0, 0);
        QTest::newRow("wider") << QSize(400, 0);
        QTest::newRow("taller") << QSize(0, 300);
        QTest::newRow("both") << QSize(500, 400);
    }
    void nothingOverlapsAtTheNormalSizeOrLarger()
    {
        QFETCH(QSize, extra);
        Window w(true);
        auto* client = w.get<QWidget>("client");
        const QSize before = client->size();
        const QSize target = w.form.size() + extra;
        w.form.resize(target);
        // A resize may take effect later, so the sizes are polled before the layout is measured.
        QTRY_VERIFY(w.form.width() >= target.width() && w.form.height() >= target.height());
        // The client must grow in exactly the directions asked for: in the "wider" row the width
        // comparison is true and the height comparison false.
        QCOMPARE(client->width() > before.width(), extra.width() > 0);
        QCOMPARE(client->height() > before.height(), extra.height() > 0);
        checkApart(client, "window");
        auto* row = w.get<QWidget>("internalRow");
        checkApart(row, "internal row");
        // Every caption fits its button.
        for (const auto& [name, caption] : kInternalButtons) {
            auto* button = w.get<QPushButton>(name);
            QVERIFY2(button->width() >= button->sizeHint().width(), name);
        }
    }

    void theInternalTestRunsStopsAndEndsWithTheWindow()
    {
        Window w(true);
        auto* command14 = w.get<QPushButton>("Command14");
        QTest::mouseClick(command14, Qt::LeftButton);
        QVERIFY(w.controller->internalTestRunning());
        QCOMPARE(command14->text(), QStringLiteral("停止内部测试"));
        QCOMPARE(accessibleName(command14), QStringLiteral("停止内部测试"));
        QVERIFY(w.get<QLabel>("runStatus")->isVisible());
        QCOMPARE(w.runStatus(),
                 QStringLiteral("内部测试第1阶段：发送阶段标记1（第 2/%1 步），本轮还需 671 秒")
                     .arg(demo::internalTestSchedule().size()));

        // A whole cycle on the held clock, then the first wait of the next one.
        const QList<demo::Step> schedule = demo::internalTestSchedule();
        // Counts both kinds of wait, since the loop below measures a cycle by the waits the timer
        // has recorded.
        const auto waitsPerCycle = std::count_if(schedule.begin(), schedule.end(), [](const demo::Step& s) {
            return s.kind == demo::Step::Wait || s.kind == demo::Step::FinalWait;
        });
        QStringList phasesSeen;
        // Stops at one wait more than a cycle holds, or when nothing is left to fire. With 3 waits
        // per cycle, it would end once 4 are recorded.
        while (w.timer->waits.size() <= waitsPerCycle && w.timer->fire()) {
            // Keeps the part before the full-width colon, so steps of one phase give the same
            // text. Each phase is listed once, in the order first seen, and the next cycle's phase
            // 1 adds no sixth entry.
            const QString phase = w.runStatus().section(QStringLiteral("："), 0, 0);
            if (!phasesSeen.contains(phase))
                phasesSeen << phase;
        }
        QCOMPARE(phasesSeen, (QStringList{"内部测试第1阶段", "内部测试第2阶段", "内部测试第3阶段",
                                          "内部测试第4阶段", "内部测试第5阶段"}));
        // The same step and remaining seconds as just after the start show that the schedule has
        // wrapped round to a new cycle.
        QVERIFY(w.runStatus().endsWith(
            QStringLiteral("发送阶段标记1（第 2/%1 步），本轮还需 671 秒").arg(schedule.size())));

        // The same button stops it.
        QTest::mouseClick(command14, Qt::LeftButton);
        QVERIFY(!w.controller->internalTestRunning());
        // A wait left armed would let the schedule go on after the stop.
        QVERIFY(!w.timer->pending());
        QCOMPARE(command14->text(), QStringLiteral("内部测试"));
        QVERIFY(w.controller->logText().endsWith(demo::InternalTestRunner::stoppedLine() +
                                                 QStringLiteral("\r\n")));
        QVERIFY(!w.get<QLabel>("runStatus")->isVisible());

        // Started again, closing the window stops it.
        QTest::mouseClick(command14, Qt::LeftButton);
        QVERIFY(w.controller->internalTestRunning());
        // Closing does not destroy the console, which w still holds, so its state, timer and log
        // can be read afterwards.
        w.form.close();
        QVERIFY(!w.controller->internalTestRunning());
        QVERIFY(!w.timer->pending());
        // One stopped line from the button and one from closing the window: neither stop is missed
        // or logged twice.
        QCOMPARE(w.controller->logText().count(demo::InternalTestRunner::stoppedLine()), 2);
    }
};

QTEST_MAIN(InternalControlsTest)
#include "internal_controls_test.moc"
