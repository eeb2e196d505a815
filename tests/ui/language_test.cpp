// The window in English when the user reads English: captions (with mnemonics, which the
// Chinese captions never have), tooltips, the status bar and message boxes; the work log stays
// the record it is, in Chinese, in every language.

#include "core/console_controller.h"
#include "log/log_export.h"
#include "log/log_journal.h"
#include "support/console_fixture.h"
#include "support/form_window.h"
#include "text/ui_language.h"
#include "ui/elided_label.h"
#include "ui/form1.h"
#include "ui/log_view.h"
#include "ui/timeline_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHelpEvent>
#include <QLabel>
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
#include <sys/stat.h>

// With TQX_SCREENSHOT_DIR set, what the English window shows is saved there.
void screenshot(QWidget& window, const QString& name)
{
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
        QTRY_VERIFY(chip->isVisible() && fits(chip));
        QCOMPARE(chip->text(), chipText);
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
};

QTEST_MAIN(LanguageTest)
#include "language_test.moc"
