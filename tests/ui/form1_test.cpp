// The window itself: controls, names, captions, start-up contents, and clicks that reach the
// controller. Runs on the offscreen platform.

#include "core/console_controller.h"
#include "support/form_window.h"
#include "support/hex_text.h"
#include "support/timer_events.h"
#include "ui/form1.h"
#include "ui/log_view.h"
#include "ui/widget_views.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Where a part of a horizontal scroll bar is drawn now (thumb, arrows, page areas).
QPoint partOf(QScrollBar* bar, QStyle::SubControl part)
{
    // QScrollBar's own initStyleOption is protected, so the option is filled by hand from the
    // public getters. initFrom brings only what all widgets share, such as the rectangle and the
    // palette.
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    // The position and the value place the thumb, so the result holds only until the bar moves;
    // ask again after a change.
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    opt.subControls = QStyle::SC_All;
    // initFrom does not know the orientation, and styles look at this flag besides
    // opt.orientation.
    if (bar->orientation() == Qt::Horizontal)
        opt.state |= QStyle::State_Horizontal;
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, bar).center();
}

// The held argument is the state after the event: the left button for a press or a drag, none for
// a release.
void sendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons held)
{
    // A move is caused by no button, so the dragging button appears only in held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held, Qt::NoModifier);
    // sendEvent delivers at once and straight to the widget, so its handlers have run on return
    // and a point outside the widget still reaches it.
    QApplication::sendEvent(widget, &event);
}

void clickAt(QWidget* widget, QPoint at)
{
    // A press on an arrow or page area steps once and starts the bar's auto-repeat. The release
    // follows at once and stops it before a second step.
    sendMouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

// What a screen reader does with a check box or option button: its Toggle action.
void accessibleToggle(QWidget* widget)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    // QVERIFY returns only from this helper. The failure is recorded, but the calling test runs
    // on.
    QVERIFY(iface && iface->actionInterface());
    QVERIFY(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
}

// Closes every modal message box that opens while it lives.
class MessageBoxCloser {
public:
    MessageBoxCloser()
    {
        // The connection needs no context object: the lambda captures nothing, and the connection
        // ends with the timer that owns it.
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            // A modal box runs its own event loop inside the call that opened it. The timer fires
            // in that loop, which lets the box be closed while the caller is still waiting.
            if (QWidget* box = QApplication::activeModalWidget())
                box->close();
        });
        // The timer repeats, so when one box follows another each is closed in its turn.
        m_timer.start(5);
    }

private:
    QTimer m_timer;
};

} // namespace

// Each test builds its own window with a controller, a link that records what is written and a
// message view that records what is shown, so no state passes from one test to the next. Actions
// go in through widgets or the controller, and results are read from the link's writes, the log
// text and the widgets. A slot ending in _data supplies the rows for the slot of the same name,
// which runs once per row.
class Form1Test : public QObject {
    Q_OBJECT

    using Window = testing_support::FormWindow;

private Q_SLOTS:
    void controlsExistWithTheirCaptions()
    {
        Window w;
        QCOMPARE(w.form.windowTitle(), QStringLiteral("Korvena-TQX2740语音合成芯片-PC端演示程序 V3.0"));
        // The first of each pair is the object name by which the tests find the button; the second
        // is the caption the user sees.
        const std::pair<const char*, const char*> buttons[] = {
            {"Command6", "合成"},
            {"Command7", "停止"},
            {"Command8", "暂停"},
            {"Command9", "恢复"},
            {"Command28", "查询"},
            {"Command11", "唤醒"},
            {"Command5", "STANDBY"},
            {"Command15", "清空"},
            {"Command10", "缓存存储"},
            {"Command13", "缓存播放"},
            {"Command29", "直接播放"},
            {"Command30", "添加命令头播放(自动)"},
            {"Command1", "清空发送区"},
            {"Command34", "控制标记恢复默认值[d]"},
            {"Command2", "清空--工作记录"},
            {"Command31", "载入--演示文本"},
            {"Command32", "载入----提示音"},
            {"Command14", "内部测试"},
            {"Command3", "内部连续播放"},
            {"Command12", "内部版本查询"},
            {"Command4", "重复播放--测试用"},
            {"Command20", "插入"},
            {"Command27", "同时发送"},
            {"Command26", "输出方式设置"},
        };
        for (const auto& [name, caption] : buttons) {
            auto* button = w.get<QPushButton>(name);
            // The name goes into the message, since a bare failure in this loop would not tell
            // which button is absent.
            QVERIFY2(button, name);
            QCOMPARE(button->text(), QString::fromUtf8(caption));
        }
        QCOMPARE(w.get<QCheckBox>("Check5")->text(), QStringLiteral("加\"0x\"显示"));
        QCOMPARE(w.get<QCheckBox>("Check1")->text(), QStringLiteral("回传解释"));
        QVERIFY(w.get<QCheckBox>("Check1")->isChecked());
        QCOMPARE(w.get<QCheckBox>("Check4")->text(), QStringLiteral("1读成\"幺\""));
        QCOMPARE(w.get<QRadioButton>("Option3")->text(), QStringLiteral("串口"));
        QVERIFY(w.get<QRadioButton>("Option3")->isChecked());
        for (const char* name : {"Text2", "Text3", "Text5", "Text1"})
            QVERIFY2(w.get<QPlainTextEdit>(name), name);
        QVERIFY(w.get<ui::LogView>("Text4"));
        for (const char* name : {"HScroll1", "HScroll2", "HScroll3"}) {
            auto* bar = w.get<QScrollBar>(name);
            QVERIFY2(bar, name);
            // The bars run from 1 to 11 and not from 0. The start value 6 is the middle and stands
            // for level 5, as the tags carry the position less one.
            QCOMPARE(bar->minimum(), 1);
            QCOMPARE(bar->maximum(), 11);
            QCOMPARE(bar->value(), 6);
        }
        QCOMPARE(w.get<QGroupBox>("Frame2")->title(), QStringLiteral("工作记录："));
    }

    // Disabled controls still exist and code can still change them; other tests here do so with
    // Text2 and Option4.
    void internalControlsAreUnavailable()
    {
        Window w;
        for (const char* name : {"Command14", "Command3", "Command12"})
            QVERIFY2(!w.get<QPushButton>(name)->isEnabled(), name);
        QVERIFY(!w.get<QPlainTextEdit>("Text2")->isEnabled());
        QVERIFY(!w.get<QRadioButton>("Option4")->isEnabled());
        QVERIFY(!w.get<QPushButton>("Command4")->isVisible());
    }

    void listsStartAsDesigned()
    {
        Window w;
        QCOMPARE(w.get<QComboBox>("Combo5")->currentText(), QStringLiteral("GBK"));
        QCOMPARE(w.get<QComboBox>("Combo2")->currentText(), QStringLiteral("波特率9600"));
        QCOMPARE(w.get<QComboBox>("Combo1")->currentText(), QStringLiteral("COM1"));
        // COM1 is chosen out of a list of 20 ports.
        QCOMPARE(w.get<QComboBox>("Combo1")->count(), 20);
        QCOMPARE(w.get<QComboBox>("Combo6")->currentText(), QStringLiteral("0"));
        QCOMPARE(w.get<QComboBox>("Combo7")->currentText(), QStringLiteral("01"));
        QCOMPARE(w.get<QComboBox>("Combo4")->currentText(), QStringLiteral("Mirin"));
        QCOMPARE(w.get<QComboBox>("Combo3")->currentIndex(), 1);
        // These names are what a screen reader says for controls that have no caption of their
        // own.
        QCOMPARE(w.get<QComboBox>("Combo5")->accessibleName(), QStringLiteral("编码选择："));
        QCOMPARE(w.get<QComboBox>("Combo1")->accessibleName(), QStringLiteral("端口号"));
        QCOMPARE(w.get<QScrollBar>("HScroll1")->accessibleName(), QStringLiteral("音量"));
    }

    void clickingStopLogsTheRecord()
    {
        Window w;
        // This goes through the real button, so it covers the connection from the click to the
        // controller as well as the frame.
        QTest::mouseClick(w.get<QPushButton>("Command7"), Qt::LeftButton);
        const QString expected = QStringLiteral("发出一帧，字节数 4\r\n----> FD 00 01 02 \r\n");
        QCOMPARE(w.controller->logText(), expected);
        auto* text4 = w.get<ui::LogView>("Text4");
        // The controller's text can be compared at once, but the view is settled before its lines
        // are read.
        text4->settle();
        // The log text separates lines with CR LF, while shownLines gives them without breaks, so
        // they are joined with LF for the comparison.
        QVERIFY(text4->shownLines()
                    .join(QLatin1Char('\n'))
                    .startsWith(QStringLiteral("发出一帧，字节数 4\n----> FD 00 01 02 ")));
        QCOMPARE(w.link.written(), support::fromHex("FD 00 01 02"));
    }

    // A message of the console (here: seconds that are no number) is answered by the test's
    // views, as a user's OK would: nothing modal stays open, so the test goes on.
    void aMessageBoxOfTheConsoleIsAnsweredAndTheTestGoesOn()
    {
        Window w;
        // Text2 is disabled for the user, yet setting its text from code still sets off the
        // console's check of the seconds.
        w.get<QPlainTextEdit>("Text2")->setPlainText(QStringLiteral("x"));
        // Exactly one message is expected, so a second one for the same change would fail here.
        QCOMPARE(w.messages.shown.size(), 1);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    void aSelectionMadeWithTheKeyboardIsWhatIsSent()
    {
        Window w;
        auto* text3 = w.get<QPlainTextEdit>("Text3");
        text3->setPlainText(QStringLiteral("AB\n你好C"));
        text3->setFocus();
        // Ctrl+Home puts the caret at a known place, whatever setPlainText left.
        QTest::keyClick(text3, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(text3, Qt::Key_Right); // after A
        for (int i = 0; i < 4; ++i)            // B, the line break, 你, 好
            QTest::keyClick(text3, Qt::Key_Right, Qt::ShiftModifier);
        ui::PlainTextBox& box = w.form.sendTextBox();
        QCOMPARE(box.selStart(), 1);
        // Four key steps give five characters, because the widget holds a line break as one
        // character and the box counts it as CR and LF.
        QCOMPARE(box.selLength(), 5); // B, CR, LF, 你, 好
        QCOMPARE(box.selText(), QStringLiteral("B\r\n你好"));
        QTest::keyClick(text3, Qt::Key_Return, Qt::ControlModifier); // presses 合成
        // The length 9 is the two bytes 01 01 and seven bytes of text: one for B, two for the line
        // break and two for each Chinese character in GBK.
        QCOMPARE(w.link.written(), support::fromHex("FD 00 09 01 01 42 0D 0A C4 E3 BA C3"));
        // Sending leaves the selection in place. QTextCursor reports a line break as U+2029, so
        // that is what is compared here.
        QCOMPARE(text3->textCursor().selectedText(), QStringLiteral("B\u2029你好"));
    }

    void draggingASliderSendsOneFrameWhenLetGo()
    {
        Window w;
        auto* bar = w.get<QScrollBar>("HScroll1");
        // A fixed width gives the thumb room to travel, whatever the layout made of the bar.
        bar->resize(200, bar->sizeHint().height());
        // Only frames caused by the drag may count, so what was written before is dropped.
        w.link.writes.clear();
        const QPoint from = partOf(bar, QStyle::SC_ScrollBarSlider);
        sendMouse(bar, QEvent::MouseButtonPress, from, Qt::LeftButton);
        // The thumb passes every position up to the right end, slowly.
        for (int x = from.x(); x <= bar->width() + 20; x += 2)
            sendMouse(bar, QEvent::MouseMove, QPoint(x, from.y()), Qt::LeftButton);
        // The count is taken before the release, as the frame is due only when the button goes up.
        const qsizetype sentWhileHeld = w.link.writes.size();
        // The release falls 20 pixels beyond the bar's right edge, as a real drag often does, and
        // must still end the drag and send.
        sendMouse(bar, QEvent::MouseButtonRelease, QPoint(bar->width() + 20, from.y()), Qt::NoButton);
        QCOMPARE(sentWhileHeld, 0);
        QCOMPARE(bar->value(), 11);
        QCOMPARE(w.link.writes.size(), 1);
        // Position 11 is level 10, and the tag closes the frame, so its last five bytes are
        // compared.
        QCOMPARE(w.link.writes[0].right(5), QByteArray("[v10]")); // the right end
    }

    void sliderStepsStayOneFrameEach_data()
    {
        QTest::addColumn<QString>("how");
        for (const char* how : {"arrow", "page", "key", "wheel"})
            QTest::newRow(how) << QString::fromLatin1(how);
    }

    void sliderStepsStayOneFrameEach()
    {
        QFETCH(QString, how);
        Window w;
        auto* bar = w.get<QScrollBar>("HScroll1");
        bar->resize(200, bar->sizeHint().height());
        w.link.writes.clear();
        // Each way of stepping is tried from the middle, 6, where there is room on both sides.
        if (how == QLatin1String("arrow")) {
            clickAt(bar, partOf(bar, QStyle::SC_ScrollBarAddLine));
        } else if (how == QLatin1String("page")) {
            // A page click must also move just one position, which needs a page step of 1 on these
            // bars.
            clickAt(bar, partOf(bar, QStyle::SC_ScrollBarAddPage));
        } else if (how == QLatin1String("key")) {
            bar->setFocus();
            QTest::keyClick(bar, Qt::Key_Right);
        } else {
            const QPoint at = partOf(bar, QStyle::SC_ScrollBarSlider);
            // An angle of -120 is one notch of a common wheel. Qt scrolls several lines for a
            // notch but no further than the page step, so the bar still moves by one.
            QWheelEvent wheel(QPointF(at), QPointF(bar->mapToGlobal(at)), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(bar, &wheel);
        }
        // The distance is checked without the direction, as the wheel may turn the value either
        // way.
        QCOMPARE(qAbs(bar->value() - 6), 1);
        QCOMPARE(w.link.writes.size(), 1);
        // One step either way from the middle: [v6] to the right, [v4] to the left.
        const QByteArray tag = bar->value() == 7 ? "[v6]" : "[v4]";
        QCOMPARE(w.link.writes[0].right(tag.size()), tag);
    }

    // The sliders are levels: Right and Up raise, Left and Down lower, as the mouse does.
    void sliderKeysRaiseToTheRightAndUp_data()
    {
        // The key travels through the table as an int and is cast back to Qt::Key where it is
        // pressed.
        QTest::addColumn<int>("key");
        QTest::addColumn<QByteArray>("tag");
        QTest::newRow("Right") << int(Qt::Key_Right) << QByteArray("[v6]");
        // A stock QScrollBar lowers its value on Up, as for scrolling a page, so this row fails if
        // the bars fall back to Qt's default.
        QTest::newRow("Up") << int(Qt::Key_Up) << QByteArray("[v6]");
        QTest::newRow("Left") << int(Qt::Key_Left) << QByteArray("[v4]");
        QTest::newRow("Down") << int(Qt::Key_Down) << QByteArray("[v4]");
    }

    void sliderKeysRaiseToTheRightAndUp()
    {
        QFETCH(int, key);
        QFETCH(QByteArray, tag);
        Window w;
        auto* bar = w.get<QScrollBar>("HScroll1");
        w.link.writes.clear();
        bar->setFocus();
        QTest::keyClick(bar, Qt::Key(key));
        // From 6, one step gives 7 or 5, thus level 6 or 4, and one key press must make one frame
        // and no more.
        QCOMPARE(w.link.writes.size(), 1);
        QCOMPARE(w.link.writes[0].right(tag.size()), tag);
    }

    // However a box changes (a screen reader's Toggle action, code), its effect follows.
    void checkBoxEffectsFollowTheirState_data()
    {
        // Neither way is a mouse click. setChecked in particular emits toggled but not clicked, so
        // an effect tied to the click would be missed.
        QTest::addColumn<bool>("byScreenReader");
        QTest::newRow("toggle action") << true;
        QTest::newRow("setChecked from code") << false;
    }

    void checkBoxEffectsFollowTheirState()
    {
        QFETCH(bool, byScreenReader);
        Window w;
        // It flips the button's present state, so a second call takes the first one back; the
        // steps below depend on that.
        auto change = [&](QAbstractButton* button) {
            if (byScreenReader)
                accessibleToggle(button);
            else
                button->setChecked(!button->isChecked());
        };

        auto* check5 = w.get<QCheckBox>("Check5");
        change(check5);
        QVERIFY(check5->isChecked());
        // The stop frame is used because its log line is short and known; here it shows whether
        // bytes carry the prefix.
        w.controller->Command7_Click();
        QVERIFY(w.controller->logText().endsWith(QStringLiteral("----> 0xFD 0x00 0x01 0x02 \r\n")));
        // A reply is written with the prefix too: the log alone owns it.
        w.link.deliver("A");
        // A reply is gathered over a short time before it is logged, so the test runs the event
        // loop until the line appears.
        QVERIFY(QTest::qWaitFor([&] {
            return w.controller->logText().endsWith(QStringLiteral("<---- 返回：0x41  接收成功\r\n"));
        }));
        change(check5);
        w.controller->Command7_Click();
        QVERIFY(w.controller->logText().endsWith(QStringLiteral("----> FD 00 01 02 \r\n")));

        // 回传解释 cleared: replies wait unread; ticked again: what waited is read.
        auto* check1 = w.get<QCheckBox>("Check1");
        // The log is emptied first, so that any text found later can come only from the reply
        // under test.
        w.controller->Command2_Click();
        // The box starts ticked, so this clears it.
        change(check1);
        QVERIFY(!check1->isChecked());
        w.link.deliver("A");
        QTest::qWait(50); // nothing may happen: a reply gathering takes far less
        QCOMPARE(w.controller->logText(), QString());
        change(check1);
        // Nothing new is delivered after the tick: the line must come from the byte that has been
        // waiting on the link.
        QVERIFY(QTest::qWaitFor([&] { return !w.controller->logText().isEmpty(); }));
        QCOMPARE(w.controller->logText(), QStringLiteral("<---- 返回：41  接收成功\r\n"));

        // The link options: the bridge (only code can choose it), then the serial port again.
        auto* option3 = w.get<QRadioButton>("Option3");
        auto* option4 = w.get<QRadioButton>("Option4");
        {
            // It must exist before the option is set, because the boxes open inside setChecked and
            // would hold the test there.
            MessageBoxCloser closer; // the bridge notice, then "no board found"
            option4->setChecked(true);
        }
        QVERIFY(w.controller->sender().transport() == core::FrameSender::Transport::Bridge);
        // The limit for one text follows the link: 512 bytes by the bridge, 4091 by the serial
        // port, so both values are checked after a change.
        QCOMPARE(w.controller->MaxTextBytes, 512);
        // The two options exclude each other, so option 3 is off by now and the flip turns it on.
        change(option3);
        QVERIFY(option3->isChecked() && !option4->isChecked());
        QVERIFY(!(w.controller->sender().transport() == core::FrameSender::Transport::Bridge));
        QCOMPARE(w.controller->MaxTextBytes, 4091);
    }

    // 显示时间: off at start; ticked, each record from then on starts with the local time, which
    // matches the wall clock and never goes back.
    void timeStampsFollowTheCheckBox()
    {
        Window w;
        auto* check6 = w.get<QCheckBox>("Check6");
        QVERIFY(check6);
        QCOMPARE(check6->text(), QStringLiteral("显示时间"));
        QVERIFY(!check6->isChecked());
        // This record is made with the box clear and shows the plain form against which the
        // stamped one is compared.
        w.controller->Command7_Click();
        QCOMPARE(w.controller->logText(), QStringLiteral("发出一帧，字节数 4\r\n----> FD 00 01 02 \r\n"));
        w.controller->Command2_Click();
        accessibleToggle(check6);
        QVERIFY(check6->isChecked());
        // The wall clock is read before and after the two records, so each stamp must fall between
        // the two readings.
        const QDateTime before = QDateTime::currentDateTime();
        w.controller->Command7_Click();
        w.link.deliver("A");
        // Three line breaks mean that all is there: the sent frame takes two lines and the reply
        // one.
        QVERIFY(QTest::qWaitFor([&] { return w.controller->logText().count(QStringLiteral("\r\n")) == 3; }));
        const QDateTime after = QDateTime::currentDateTime();
        const QStringList lines = w.controller->logText().split(QStringLiteral("\r\n"));
        const QRegularExpression stamped(
            QStringLiteral("^\\[(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3})\\] "));
        QDateTime last;
        for (int i : {0, 2}) {
            const QRegularExpressionMatch m = stamped.match(lines[i]);
            QVERIFY2(m.hasMatch(), qPrintable(lines[i]));
            const QDateTime at =
                QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
            // One millisecond of slack is allowed at the lower end, as times are compared in whole
            // milliseconds.
            QVERIFY(at >= before.addMSecs(-1) && at <= after);
            // The first stamp has none before it, so an invalid last lets it pass. Equal stamps
            // are accepted, since two records can fall within one millisecond.
            QVERIFY(!last.isValid() || at >= last);
            last = at;
        }
        QVERIFY(lines[0].endsWith(QStringLiteral("] 发出一帧，字节数 4")));
        QCOMPARE(lines[1], QStringLiteral("----> FD 00 01 02 "));
        QVERIFY(lines[2].endsWith(QStringLiteral("] <---- 返回：41  接收成功")));
        accessibleToggle(check6);
        w.controller->Command7_Click();
        // The line break right before the record shows that nothing, not even a bracket, stands in
        // front of it.
        QVERIFY(w.controller->logText().endsWith(
            QStringLiteral("\r\n发出一帧，字节数 4\r\n----> FD 00 01 02 \r\n")));
    }

    void noticesStayInTheStatusBarUntilDismissed()
    {
        Window w;
        auto* notice = w.get<QToolButton>("noticeStatus");
        QVERIFY(notice && !notice->isVisible());
        w.form.views().status->showNotice(QStringLiteral("甲"));
        w.form.views().status->showNotice(QStringLiteral("乙"));
        QVERIFY(notice->isVisible());
        // A second notice joins the first and does not replace it, so neither is lost before the
        // user has seen it.
        QVERIFY(notice->text().contains(QStringLiteral("甲")) &&
                notice->text().contains(QStringLiteral("乙")));
        QTest::mouseClick(notice, Qt::LeftButton);
        QVERIFY(!notice->isVisible());
        w.form.views().status->showNotice(QStringLiteral("丙"));
        // An exact comparison, since the click must also have emptied the list: a notice kept from
        // before would show up beside this one.
        QCOMPARE(notice->text(), QStringLiteral("丙"));
    }

    // The status bar shows a notice's first line; the whole text is its tooltip. Said again, it
    // adds nothing.
    void aNoticeShowsItsShortFormAndKeepsTheWholeTextInItsTooltip()
    {
        Window w;
        auto* notice = w.get<QToolButton>("noticeStatus");
        QVERIFY(notice);
        // The line break divides the two forms: what stands before it goes into the bar, and the
        // whole goes into the tooltip.
        const QString text =
            QStringLiteral("无声音输出，虚拟芯片无声计时\n没有声音服务器：虚拟芯片不出声地说话。");
        w.form.views().status->showNotice(text);
        w.form.views().status->showNotice(text);
        QCOMPARE(notice->text(), QStringLiteral("无声音输出，虚拟芯片无声计时"));
        QVERIFY(notice->toolTip().startsWith(text));
        // The same notice was given twice, so a tooltip that simply grew would contain this phrase
        // two times.
        QCOMPARE(notice->toolTip().count(QStringLiteral("没有声音服务器")), 1);
        // Even with a long text behind it, the button asks for less than half the window's width,
        // which leaves room for the rest of the bar.
        QVERIFY(notice->sizeHint().width() < w.form.width() / 2);
    }

    // A refused hex box keeps its message and selects the first character it could not take.
    void theHexBoxSelectsWhatItCouldNotTake_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("at");
        QTest::newRow("digits where a separator belongs") << QStringLiteral("FD0001") << 2;
        QTest::newRow("no hex digit") << QStringLiteral("FD 0G 01") << 4;
        // The box reads "0x" as its first pair, and x at position 1 is no hex digit. The frame
        // reader accepts this form, but the box does not.
        QTest::newRow("the 0x form") << QStringLiteral("0xFD 0x00") << 1;
    }

    void theHexBoxSelectsWhatItCouldNotTake()
    {
        QFETCH(QString, typed);
        QFETCH(int, at);
        Window w;
        auto* text5 = w.get<QPlainTextEdit>("Text5");
        text5->setPlainText(typed);
        // What was written so far is kept for comparison, as a refused text must add nothing to
        // it.
        const QByteArray before = w.link.written();
        QTest::mouseClick(w.get<QPushButton>("Command29"), Qt::LeftButton);
        QCOMPARE(w.messages.shown, QStringList{QStringLiteral("格式不匹配，不是16进制数值")});
        QCOMPARE(w.link.written(), before);
        // A second box around the same widget reads the selection that the window made, because
        // the selection lives in the widget.
        ui::PlainTextBox box(text5);
        QCOMPARE(box.selStart(), at);
        QCOMPARE(box.selLength(), 1);
        // The rows hold one line each, so positions in the typed text and in the box agree.
        QCOMPARE(box.selText(), typed.replace(QLatin1Char('\n'), QStringLiteral("\r\n")).mid(at, 1));
    }

    void aSelectionMadeByCodeMeansTheSameCharacters()
    {
        Window w;
        ui::PlainTextBox& box = w.form.sendTextBox();
        box.setText(QStringLiteral("一\r\n二\r\n三"));
        // Three characters and two line breaks of two characters each make 7.
        QCOMPARE(box.length(), 7);
        // Position 3 is just after the first CR LF: 一 is 0, the break is 1 and 2, 二 is 3. Four
        // characters from there take in the second break and 三.
        box.setSelection(3, 4);
        QCOMPARE(box.selText(), QStringLiteral("二\r\n三"));
        QCOMPARE(w.get<QPlainTextEdit>("Text3")->textCursor().selectedText(), QStringLiteral("二\u2029三"));
        // Widget position 4, just before 三, becomes 6 once both breaks count double, and toWidget
        // must bring it back to 4.
        QCOMPARE(box.toWidget(box.toCrLf(4)), 4);
    }

    // Nothing ticks while nothing happens: no timer of the window or the console runs once it
    // is up, and the text preview's timer fires once per change, not again.
    void anIdleWindowRunsNoTimer()
    {
        // The focused text box's blinking caret is the toolkit's own (and stops where the
        // window is not active); it is left out here.
        const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
        // A flash time of 0 turns the blinking off. It is set before the window exists, so no
        // caret timer is started.
        QGuiApplication::styleHints()->setCursorFlashTime(0);
        // The setting belongs to the whole application, and a failing QVERIFY returns early, so a
        // scope guard puts it back on every way out.
        const auto restore =
            qScopeGuard([&] { QGuiApplication::styleHints()->setCursorFlashTime(flashTime); });
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.form));
        // It returns a bool and leaves the QVERIFY to its callers, as that macro uses a bare
        // return, which does not compile here.
        const auto quietFor300Ms = [] {
            // The single shots of what just happened (preview, lists) go by: the loop falls quiet.
            if (!QTest::qWaitFor([] { return testing_support::timerEventsDuring(50) == 0; }, 3000))
                return false;
            // The 50 ms of silence above only show that the start-up work is over. The longer
            // stretch catches a timer that repeats more slowly, such as one of 200 ms.
            return testing_support::timerEventsDuring(300) == 0;
        };
        QVERIFY(quietFor300Ms());

        auto* stats = w.form.findChild<QLabel*>(QStringLiteral("textStats"));
        QVERIFY(stats);
        w.get<QPlainTextEdit>("Text3")->setPlainText(QStringLiteral("你好"));
        // The count is in bytes of the chosen encoding: two characters in GBK make 4. The label is
        // filled by the preview's timer, hence the wait.
        QTRY_VERIFY(stats->text().contains(QStringLiteral("合成将发送 4 个")));
        // The preview's timer has just fired; if it were not a single shot, it would show up here.
        QVERIFY(quietFor300Ms());
    }
};

// The macro supplies main with a QApplication and runs the slots. The moc output is included after
// the class because a Q_OBJECT class declared in a .cpp file needs its generated code in the same
// unit.
QTEST_MAIN(Form1Test)
#include "form1_test.moc"
