// The window in English when the user reads English: captions (with mnemonics, which the
// Chinese captions never have), tooltips, the status bar and message boxes; the work log stays
// the record it is, in Chinese, in every language.

#include "core/console_controller.h"
#include "log/log_export.h"
#include "log/log_journal.h"
#include "protocol/reply_codes.h"
#include "serial/reply_interpreter.h"
#include "support/console_fixture.h"
#include "support/form_window.h"
#include "text/ui_language.h"
#include "ui/elided_label.h"
#include "ui/file_dialog.h"
#include "ui/form1.h"
#include "ui/log_line_meaning.h"
#include "ui/log_view.h"
#include "ui/timeline_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTranslator>

#include <functional>
#include <memory>
#include <sys/stat.h>

// With TQX_SCREENSHOT_DIR set, what the English window shows is saved there.
void screenshot(QWidget& window, const QString& name)
{
    // An unset variable and an empty one both read as an empty string, and then nothing is
    // grabbed. The result of save() is not looked at, so a folder that cannot be written does not
    // fail a test.
    const QString dir = qEnvironmentVariable("TQX_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        window.grab().save(QDir(dir).filePath(QStringLiteral("screenshot-english-%1.png").arg(name)));
}

// The room, in pixels, between a caption's ink and the edges of the place its control's style
// gives it (a push button's face inside its frame, a check box's text after its mark, a label's
// contents); the smaller side. Negative when the caption does not fit.
int captionRoom(QWidget* widget, QString* caption)
{
    QString text;
    QRect place;
    bool centred = false;
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        place = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        text = button->text();
        centred = true;
    } else if (auto* box = qobject_cast<QAbstractButton*>(widget);
               box && (qobject_cast<QCheckBox*>(box) || qobject_cast<QRadioButton*>(box))) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        const bool check = qobject_cast<QCheckBox*>(box) != nullptr;
        place = box->style()->subElementRect(
            check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &option, box);
        text = box->text();
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        place = label->contentsRect();
        text = label->text();
    } else {
        return 0;
    }
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")))
        .replace(QStringLiteral("&&"), QStringLiteral("&"));
    *caption = text;
    const int ink = widget->fontMetrics().horizontalAdvance(text);
    // Left-aligned captions start where their place starts: only the far side has room to measure.
    return centred ? (place.width() - ink) / 2 : place.width() - ink;
}

// A button's caption keeps 4 px from its face's edges, a check box's from its far edge; a
// label, which has no edge of its own, keeps its whole ink inside.
int roomWanted(QWidget* widget)
{
    return qobject_cast<QAbstractButton*>(widget) ? 4 : 0;
}

// The tooltip a work-log line shows when the pointer rests on it; empty when it shows none.
QString hoverOverLogLine(testing_support::FormWindow& w, qint64 line)
{
    auto* log = w.get<ui::LogView>("Text4");
    log->settle();
    QToolTip::hideText();
    const QPoint at = log->characterRect({line, 1}).center();
    QHelpEvent help(QEvent::ToolTip, at, log->viewport()->mapToGlobal(at));
    QApplication::sendEvent(log->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// 查询 sent, and the chip's 41 and 4F in the work log.
void queryAndAnswer(testing_support::FormWindow& w)
{
    w.get<QPushButton>("Command28")->click();
    w.link.deliver(QByteArray("\x41\x4F"));
    QTRY_COMPARE(w.controller->logText().count(QStringLiteral("<----")), 2);
}

class LanguageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theUserLanguageChoosesTheWindowsLanguage_data()
    {
        QTest::addColumn<QStringList>("uiLanguages");
        QTest::addColumn<int>("language");
        QTest::newRow("en") << QStringList{QStringLiteral("en")} << int(text::UiLanguage::English);
        QTest::newRow("en-GB first") << QStringList{QStringLiteral("en-GB"), QStringLiteral("zh-CN")}
                                     << int(text::UiLanguage::English);
        QTest::newRow("zh-CN") << QStringList{QStringLiteral("zh-CN")} << int(text::UiLanguage::Chinese);
        QTest::newRow("zh-TW then en")
            << QStringList{QStringLiteral("zh-TW"), QStringLiteral("en")} << int(text::UiLanguage::Chinese);
        QTest::newRow("C") << QStringList{QStringLiteral("C")} << int(text::UiLanguage::Other);
        QTest::newRow("de") << QStringList{QStringLiteral("de-DE")} << int(text::UiLanguage::Other);
        QTest::newRow("eno is no en") << QStringList{QStringLiteral("eno")} << int(text::UiLanguage::Other);
        QTest::newRow("none") << QStringList{} << int(text::UiLanguage::Other);
    }
    void theUserLanguageChoosesTheWindowsLanguage()
    {
        QFETCH(QStringList, uiLanguages);
        QFETCH(int, language);
        QCOMPARE(int(text::uiLanguageOf(uiLanguages)), language);
    }

    void chineseAsAlwaysUnderTheCLocale()
    {
        QCOMPARE(text::uiLanguage(), text::UiLanguage::Other); // the tests pin LANG=C.UTF-8
        testing_support::FormWindow w;
        QCOMPARE(w.get<QPushButton>("Command6")->text(), QStringLiteral("合成"));
        QCOMPARE(w.get<QLabel>("Label13")->text(), QStringLiteral("编码选择："));
        QCOMPARE(w.get<QComboBox>("Combo2")->itemText(1), QStringLiteral("波特率9600"));
        QVERIFY(w.get<QLabel>("portStatus")->text().endsWith(QStringLiteral("9600 波特，已打开")));
        for (QPushButton* button : w.form.findChildren<QPushButton*>())
            QVERIFY2(!button->text().contains(QLatin1Char('&')), qPrintable(button->text()));
        // The Chinese window's log lines have no English tooltip.
        queryAndAnswer(w);
        QCOMPARE(hoverOverLogLine(w, 0), QString());
    }

    // Every caption of the window, in Chinese and in English, the internal row's too, fits its
    // control with at least 4 px of room on each side of its ink (roomWanted): measured.
    void everyCaptionFitsItsControlWithRoomOnEachSide_data()
    {
        QTest::addColumn<QString>("translation");
        QTest::newRow("Chinese") << QString();
        QTest::newRow("English") << QStringLiteral("tqx-console_en");
    }
    void everyCaptionFitsItsControlWithRoomOnEachSide()
    {
        QFETCH(QString, translation);
        QTranslator translator;
        if (!translation.isEmpty()) {
            QVERIFY(translator.load(translation, QCoreApplication::applicationDirPath() +
                                                     QStringLiteral("/../share/tqx-console/translations")));
            QCoreApplication::installTranslator(&translator);
        }
        testing_support::FormWindow w(true);
        QVERIFY(QTest::qWaitForWindowExposed(&w.form));
        // The tests below install the English window for good: this one runs before them.
        QCOMPARE(w.get<QPushButton>("Command6")->text() == QStringLiteral("合成"), translation.isEmpty());
        QStringList tight;
        int measured = 0;
        for (QWidget* widget : w.form.findChildren<QWidget*>()) {
            if (!widget->isVisibleTo(&w.form) || dynamic_cast<ui::ElidedLabel*>(widget) ||
                w.form.statusBar()->isAncestorOf(widget))
                continue;
            QString caption;
            const int room = captionRoom(widget, &caption);
            if (caption.isEmpty())
                continue;
            ++measured;
            if (room < roomWanted(widget))
                tight << QStringLiteral("%1 \"%2\": %3 px").arg(widget->objectName(), caption).arg(room);
        }
        QCoreApplication::removeTranslator(&translator);
        QVERIFY(measured > 30);
        QVERIFY2(tight.isEmpty(), qPrintable(tight.join(QStringLiteral("; "))));
    }

    // Qt's own texts follow the window: the send box's context menu, the save dialog and a
    // message box's button are Chinese in the Chinese window and English in the English one.
    // (Before the English tests, which install the English window for good.)
    void qtsOwnTextsSpeakTheWindowsLanguage_data()
    {
        QTest::addColumn<bool>("english");
        QTest::newRow("Chinese") << false;
        QTest::newRow("English") << true;
    }
    void qtsOwnTextsSpeakTheWindowsLanguage()
    {
        QFETCH(bool, english);
        QTranslator window;
        if (english) {
            QVERIFY(window.load(QStringLiteral("tqx-console_en"),
                                QCoreApplication::applicationDirPath() +
                                    QStringLiteral("/../share/tqx-console/translations")));
            QCoreApplication::installTranslator(&window);
        }
        QTranslator* qt =
            text::installQtTranslation(english ? QStringLiteral("en") : QStringLiteral("zh_CN"));
        QVERIFY2(qt, "Qt's translations (qt6-translations-l10n) are not installed");
        QStringList texts;
        {
            testing_support::FormWindow w;
            std::unique_ptr<QMenu> menu(w.get<QPlainTextEdit>("Text3")->createStandardContextMenu());
            for (QAction* action : menu->actions())
                if (!action->isSeparator())
                    texts << action->text().section(u'\t', 0, 0); // without the shortcut
            QFileDialog* dialog = ui::newSaveDialog(&w.form, QStringLiteral("x"), QStringLiteral("(*.txt)"));
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            for (QLabel* label : dialog->findChildren<QLabel*>())
                if (label->isVisible())
                    texts << label->text();
            for (QAbstractButton* button : dialog->findChildren<QPushButton*>())
                if (button->isVisible())
                    texts << button->text();
            delete dialog;
            QMessageBox box(QMessageBox::Information, QStringLiteral("x"), QStringLiteral("x"),
                            QMessageBox::Ok | QMessageBox::Cancel, &w.form);
            texts << box.button(QMessageBox::Ok)->text() << box.button(QMessageBox::Cancel)->text();
        }
        QCoreApplication::removeTranslator(qt);
        delete qt;
        QCoreApplication::removeTranslator(&window);
        texts.removeAll(QString());
        QVERIFY(texts.size() > 10);
        static const QRegularExpression chinese(QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
        // An English word: three letters in a row ("(&U)", a mnemonic in Chinese, is none).
        static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
        for (const QString& text : texts) {
            if (english)
                QVERIFY2(!text.contains(chinese), qPrintable(text));
            else
                QVERIFY2(!text.contains(word), qPrintable(text));
        }
    }

    void englishCaptionsTooltipsStatusAndMessagesButTheLogStaysChinese()
    {
        QVERIFY(text::installTranslation(QStringLiteral("tqx-console_en")));
        {
            testing_support::FormWindow w;
            QCOMPARE(w.form.windowTitle(),
                     QStringLiteral("Korvena TQX2740 speech synthesis chip – PC demo console V3.0"));
            QCOMPARE(w.get<QPushButton>("Command6")->text(), QStringLiteral("&Synthesize"));
            QVERIFY(w.get<QPushButton>("Command6")->toolTip().contains(QStringLiteral("Ctrl+Enter")));
            QVERIFY(w.get<QPushButton>("Command7")->toolTip().startsWith(QStringLiteral("Stop")));
            QCOMPARE(w.get<QLabel>("Label13")->text(), QStringLiteral("E&ncoding:"));
            // A screen reader names the control without the mnemonic's mark.
            QCOMPARE(w.get<QComboBox>("Combo5")->accessibleName(), QStringLiteral("Encoding:"));
            QVERIFY2(w.get<QLabel>("portStatus")->text().endsWith(QStringLiteral("9600 baud, open")),
                     qPrintable(w.get<QLabel>("portStatus")->text()));
            QTRY_VERIFY(
                w.get<QLabel>("textStats")->text().startsWith(QStringLiteral("Synthesize will send")));

            // Mnemonics are unique among the window's visible buttons and labels.
            QSet<QChar> keys;
            for (QWidget* widget : w.form.findChildren<QWidget*>()) {
                QString text;
                if (auto* button = qobject_cast<QAbstractButton*>(widget))
                    text = button->text();
                else if (auto* label = qobject_cast<QLabel*>(widget))
                    text = label->text();
                const qsizetype at = text.indexOf(QLatin1Char('&'));
                if (at < 0 || at + 1 >= text.size() || !widget->isVisibleTo(&w.form))
                    continue;
                const QChar key = text.at(at + 1).toLower();
                QVERIFY2(!keys.contains(key), qPrintable(text));
                keys.insert(key);
            }
            QVERIFY(keys.size() > 20);

            // A message box in English; the log line beside it stays in Chinese.
            w.get<QPlainTextEdit>("Text2")->setPlainText(QStringLiteral("x")); // no digit
            QCOMPARE(w.messages.shown, QStringList{QStringLiteral("Enter a whole number of 1 or more")});
            w.get<QPushButton>("Command7")->click();
            QVERIFY(w.controller->logText().contains(QStringLiteral("发出一帧")));

            // The timeline window too.
            w.get<QPushButton>("timelineButton")->click();
            QWidget* timeline = nullptr;
            QTRY_VERIFY((timeline = w.form.findChild<QWidget*>(QStringLiteral("timelineWindow"))));
            QTRY_VERIFY(timeline->isVisible());
            QCOMPARE(timeline->windowTitle(), QStringLiteral("Session timeline"));
            QCOMPARE(timeline->findChild<QAbstractButton*>(QStringLiteral("timelineExportTable"))->text(),
                     QStringLiteral("Export &table…"));
            screenshot(*timeline, QStringLiteral("timeline"));
            screenshot(w.form, QStringLiteral("window"));
        }
        {
            // The internal controls' row too.
            testing_support::FormWindow engineering(true);
            QCOMPARE(engineering.get<QLabel>("internalSecondsUnit")->text(), QStringLiteral("s"));
        }
    }

    // The work log stays Chinese in the English window; hovering over a line tells its meaning
    // in English. The Chinese window has no such tooltip.
    void englishWindowTellsWhatEachLogLineMeans()
    {
        QVERIFY(text::installTranslation(QStringLiteral("tqx-console_en")));
        testing_support::FormWindow w;
        queryAndAnswer(w);
        const QStringList lines = w.controller->logText().split(QStringLiteral("\r\n"));
        QCOMPARE(lines.value(0), QStringLiteral("发出一帧，字节数 4"));
        const QStringList english{QStringLiteral("A frame was sent: 4 bytes"),
                                  QStringLiteral("----> The frame's bytes: FD 00 01 21 "),
                                  QStringLiteral("<---- Reply 41: the chip received the frame"),
                                  QStringLiteral("<---- Reply 4F: the chip is idle")};
        for (qint64 line = 0; line < english.size(); ++line)
            QTRY_COMPARE(hoverOverLogLine(w, line), english.at(line));
        screenshot(w.form, QStringLiteral("log-tooltip"));
    }

    // The work log's menu on a frame's record, in English: every item has a key of its own.
    void englishLogMenuHasAKeyForEachItem()
    {
        QVERIFY(text::installTranslation(QStringLiteral("tqx-console_en")));
        testing_support::FormWindow w;
        queryAndAnswer(w);
        auto* log = w.get<ui::LogView>("Text4");
        log->settle();
        const QPoint at = log->characterRect({0, 1}).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, log->viewport()->mapToGlobal(at));
        QApplication::sendEvent(log->viewport(), &event);
        auto* menu = log->findChild<QMenu*>(QStringLiteral("logContextMenu"));
        QVERIFY(menu && menu->findChild<QAction*>(QStringLiteral("copyFrameAsCArray")));
        QSet<QChar> keys;
        int items = 0;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            ++items;
            const QString text = action->text();
            const qsizetype mark = text.indexOf(QLatin1Char('&'));
            QVERIFY2(mark >= 0 && mark + 1 < text.size(), qPrintable(text));
            const QChar key = text.at(mark + 1).toLower();
            QVERIFY2(!keys.contains(key), qPrintable(text));
            keys.insert(key);
        }
        QCOMPARE(items, 8);
        menu->close();
    }

    // Every line the console writes into the work log has an English meaning with no Chinese
    // left in it; a time stamp stays in front; a line of no known shape has none.
    void everyLogLineHasAnEnglishMeaning()
    {
        QStringList lines{
            QStringLiteral("发出一帧，字节数 517"),
            QStringLiteral("----> 0xFD 0x00 0x01 0x21 "),
            QStringLiteral("[12:00:01.250] <---- 返回：0x41  接收成功"),
            QStringLiteral("<---- 返回：58  软件版本号：TQX V1.2"),
            QStringLiteral("<---- 返回：58  软件版本号：TQX<00>…（共70字节）"),
            QStringLiteral("<---- 返回：41 4F"),
            QStringLiteral("操作失败请先联接"),
            QStringLiteral("USB桥已断开，本帧余下部分已放弃"),
            QStringLiteral("USB桥写入失败（输入/输出错误），本帧余下部分已放弃"),
            QStringLiteral(
                "USB桥 sim:usb-spi-bridge 在 30 毫秒内没有应答帧（字节数 517：FD 02 02 01 01 …）的第 1 "
                "个报告，本帧余下的 16 个报告已不等应答写出"),
            QStringLiteral("串口设备已断开：COM1（/dev/ttyUSB0），串口已关闭：没有那个设备"),
            QStringLiteral(
                "COM1（/dev/ttyS0）不是可识别的USB串口设备，重新出现时无法确认是同一设备，不会自动重新"
                "打开；请重新选择端口"),
            QStringLiteral("串口设备已恢复：COM1（/dev/ttyUSB0），串口已重新打开"),
            QStringLiteral(
                "串口/dev/ttyUSB0无访问权限（权限不够）。解决方法：把当前用户加入 dialout 组（sudo "
                "usermod -aG dialout $USER），重新登录后再选择端口。"),
            QStringLiteral("内部测试已结束：测试被停止"),
            QStringLiteral("[2026-12-31 17:14:06.130] （无应答：2026-12-31 17:14:05.123）"),
            QStringLiteral("（本帧未发出：串口未打开（COM3 无对应设备））"),
            QStringLiteral("（本帧未发出：串口未打开（设备已断开：没有那个设备））"),
            QStringLiteral("（本帧未发出：串口未打开（/dev/ttyUSB0：被其他程序占用））"),
            QStringLiteral("（本帧未发出：串口未打开（/dev/ttyUSB0：权限不够））"),
            QStringLiteral("（本帧未发出：串口未打开）"),
            QStringLiteral("内部测试已结束：发送欢迎语句未成功，其余步骤不再执行"),
            QStringLiteral("内部测试已结束：发送阶段标记3未成功，其余步骤不再执行"),
            QStringLiteral("内部测试已结束：合成未成功，其余步骤不再执行"),
        };
        // Every reply the console interprets, on either link, as its table words it.
        for (int code = 0; code < 256; ++code) {
            serial::ReplyLine reply;
            reply.code = std::uint8_t(code);
            if (const std::optional<QString> text = reply::serialText(reply.code)) {
                reply.meaning = text->mid(4);
                lines << serial::replyText(reply, QString());
            }
            if (const std::optional<QString> bridge = reply::bridgeLine(reply.code))
                lines << *bridge;
        }
        static const QRegularExpression chinese(QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
        for (const QString& line : lines) {
            const QString english = ui::englishMeaning(line);
            QVERIFY2(!english.isEmpty() && !english.contains(chinese),
                     qPrintable(line + QStringLiteral(" → ") + english));
        }
        QCOMPARE(ui::englishMeaning(QStringLiteral("[12:00:01.250] <---- 返回：0x41  接收成功")),
                 QStringLiteral("[12:00:01.250] <---- Reply 0x41: the chip received the frame"));
        QCOMPARE(
            ui::englishMeaning(QStringLiteral("内部测试已结束：发送阶段标记3未成功，其余步骤不再执行")),
            QStringLiteral("The internal test ended: sending phase marker 3 did not succeed; the remaining "
                           "steps are not run"));
        QCOMPARE(ui::englishMeaning(QStringLiteral("hid_open_path: 设备忙")), QString());
    }

    // English status texts are longer than the Chinese ones the window was laid out for: at the
    // window's normal size the port's text gives way with "…" and its tooltip holds the whole,
    // the chip's field stays whole, and no text is cut in half.
    void englishStatusBarTextsGiveWayWithAnEllipsis()
    {
        QVERIFY(text::installTranslation(QStringLiteral("tqx-console_en")));
        testing_support::FormWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.form));
        const QString chipText =
            QStringLiteral("Chip: speaking 12.5 s  Last frame: accepted in 12 ms, spoke 13.25 s");
        w.form.views().status->setChipStatus(chipText);
        auto* port = w.get<QLabel>("portStatus");
        auto* chip = w.get<QLabel>("chipStatus");
        const auto fits = [](const QLabel* label) {
            return label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width();
        };
        // The chip's field shows its newest text within a frame.
        QTRY_COMPARE(chip->text(), chipText);
        QTRY_VERIFY(chip->isVisible() && fits(chip));
        for (QLabel* label : w.form.statusBar()->findChildren<QLabel*>()) {
            if (label->isVisible() && !fits(label))
                QVERIFY2(dynamic_cast<ui::ElidedLabel*>(label), qPrintable(label->objectName()));
        }
        if (!fits(port)) {
            QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), port->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(port, &hover);
            QTRY_COMPARE(QToolTip::text(), port->text());
        }
        // A long notice as well: it gives way too, and nothing runs past the bar's end.
        w.form.views().status->showNotice(
            QStringLiteral("The settings file /home/someone/.config/tqx-console/tqx-console.conf could "
                           "not be written: the changed settings were not saved"));
        auto* notice = w.form.statusBar()->findChild<QAbstractButton*>(QStringLiteral("noticeStatus"));
        QTRY_VERIFY(notice->isVisible());
        QVERIFY(dynamic_cast<ui::ElidedToolButton*>(notice));
        QCoreApplication::processEvents();
        for (QWidget* field : w.form.statusBar()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (field->isVisible())
                QVERIFY2(field->geometry().right() <= w.form.statusBar()->width(),
                         qPrintable(field->objectName()));
        }
        screenshot(w.form, QStringLiteral("status-bar"));
    }

    // What the console says of the files, the port and the tables beneath the window: whole
    // English sentences, the kind of a file and the reason of a refusal included. Only the names
    // of files (初始默认文本.txt) keep their Chinese.
    void englishNoticesAndMessagesFromBeneathTheWindow()
    {
        QVERIFY(text::installTranslation(QStringLiteral("tqx-console_en")));
        using testing_support::ConsoleFixture;
        using testing_support::FormWindow;
        const auto lastNotice = [](ConsoleFixture& f) {
            return f.w.status.notices.isEmpty() ? QString() : f.w.status.notices.last();
        };
        const auto symlink = [](const QString& path) {
            return QFile::link(QStringLiteral("/nonexistent/target"), path);
        };
        struct Case {
            const char* name;
            std::function<QString(QString* at)> shown; // what was shown; *at: the path it names
            const char* english;                       // %1: that path
        };
        const Case cases[] = {
            {"a frame the lost port never took",
             [&](QString*) {
                 ConsoleFixture f;
                 f.load();
                 f.link.vanish();
                 f.w.Text3.setText(QStringLiteral("你好"));
                 f.controller().Command6_Click();
                 return lastNotice(f);
             },
             "This frame was not sent: the serial port is not open (the device went away: device removed)"},
            {"a frame for a COM entry with no device",
             [&](QString*) {
                 ConsoleFixture f;
                 f.load();
                 f.w.Combo1.setCurrentIndex(4);
                 f.controller().Combo1_Click();
                 f.controller().Command28_Click();
                 return lastNotice(f);
             },
             "This frame was not sent: the serial port is not open (COM5 has no device)"},
            {"Big5 without the conversion table",
             [&](QString*) {
                 QTemporaryDir noTable;
                 ConsoleFixture f(true, QString(), noTable.path());
                 f.load();
                 f.w.Combo5.setCurrentIndex(2);
                 f.controller().Combo5_Click();
                 f.w.Text3.setText(QStringLiteral("你好"));
                 f.controller().Command6_Click();
                 return f.w.messages.shown.value(0);
             },
             "The chosen encoding is Big5 or Unicode (see Encoding at the bottom right of the window), and "
             "GBKToBig5AndUnicode.dat was not found: the text cannot be converted. Choose GBK, then "
             "synthesize "
             "again."},
            {"a journal that is a symbolic link",
             [&](QString* at) {
                 ConsoleFixture f;
                 *at = core::LogJournal::journalPath(f.workDir());
                 symlink(*at);
                 f.load();
                 return lastNotice(f);
             },
             "The journal %1 is a symbolic link, not followed; it was neither read nor changed, and this run "
             "keeps no journal"},
            {"a journal lock that is a symbolic link",
             [&](QString* at) {
                 ConsoleFixture f;
                 *at = core::LogJournal::journalPath(f.workDir());
                 symlink(*at + QStringLiteral(".lock"));
                 f.load();
                 return lastNotice(f);
             },
             "The journal %1 cannot be used: %1.lock: the lock file is a symbolic link"},
            {"LOG.txt that is a FIFO",
             [&](QString* at) {
                 ConsoleFixture f;
                 *at = core::logFilePath(f.workDir());
                 ::mkfifo(QFile::encodeName(*at).constData(), 0644);
                 f.load();
                 f.controller().Form_Unload();
                 return f.w.messages.shown.value(0).section(u'\n', 0, 0);
             },
             "The work log could not be written to %1 (not a regular file)."},
            {"the internal test under way",
             [&](QString*) {
                 ConsoleFixture f;
                 f.load();
                 f.controller().Command14_Click();
                 QTest::qWaitFor([&] { return !f.w.status.run.isEmpty(); }, 5000);
                 const QString run = f.w.status.run;
                 f.controller().Command14_Click();
                 return run.section(u'(', 0, 0);
             },
             "Internal test, phase 1: phase marker 1 sent "},
            {"the work log saved as a file in no folder",
             [&](QString* at) {
                 FormWindow w;
                 *at = QDir(w.dir.path()).filePath(QStringLiteral("no/such/folder/log.txt"));
                 auto* log = w.get<ui::LogView>("Text4");
                 QSignalSpy saved(log, &ui::LogView::saved);
                 log->saveTo(*at, ui::LogView::Encoding::Utf8);
                 saved.count() == 1 || saved.wait(5000);
                 if (QWidget* box = QApplication::activeModalWidget())
                     box->close();
                 return saved.value(0).value(1).toString().section(u':', 0, 0);
             },
             "The work log could not be saved to %1"},
            {"the timeline's image saved in no folder",
             [&](QString* at) {
                 FormWindow w;
                 *at = QDir(w.dir.path()).filePath(QStringLiteral("no/such/folder/timeline.png"));
                 w.get<QPushButton>("timelineButton")->click();
                 ui::TimelineWindow* timeline = w.form.timelineWindow();
                 QTest::qWaitFor([&] { return timeline && timeline->isVisible(); }, 5000);
                 timeline->findChild<QAbstractButton*>(QStringLiteral("timelineExportImage"))->click();
                 auto* dialog = timeline->findChild<QFileDialog*>();
                 Q_EMIT dialog->fileSelected(*at); // the dialog itself would not leave for a missing folder
                 dialog->close();
                 QMessageBox* box = nullptr;
                 QTest::qWaitFor([&] { return (box = timeline->findChild<QMessageBox*>()) != nullptr; },
                                 5000);
                 const QString text = box ? box->text() : QString();
                 if (box)
                     box->close();
                 return text.section(u':', 0, 0);
             },
             "The image could not be saved to %1"},
        };
        static const QRegularExpression chinese(QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
        for (const Case& c : cases) {
            QString at;
            const QString shown = c.shown(&at);
            const QString english =
                at.isEmpty() ? QString::fromUtf8(c.english) : QString::fromUtf8(c.english).arg(at);
            QVERIFY2(shown == english,
                     qPrintable(QStringLiteral("%1: %2").arg(QString::fromUtf8(c.name), shown)));
            QString words = shown;
            words.remove(at).remove(QStringLiteral("初始默认文本.txt"));
            QVERIFY2(!words.contains(chinese), c.name);
        }
    }
};

// The macro supplies main() with the QApplication that the windows need. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(LanguageTest)
#include "language_test.moc"
