// The window in English when the user reads English: captions (with mnemonics, which the
// Chinese captions never have), tooltips, the status bar and message boxes; the work log stays
// the record it is, in Chinese, in every language.

#include "core/console_controller.h"
#include "core/ui_language.h"
#include "support/form_window.h"
#include "ui/form1.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

// With TQX_SCREENSHOT_DIR set, what the English window shows is saved there.
void screenshot(QWidget& window, const QString& name)
{
    const QString dir = qEnvironmentVariable("TQX_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        window.grab().save(QDir(dir).filePath(QStringLiteral("screenshot-english-%1.png").arg(name)));
}

class LanguageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theUserLanguageChoosesTheWindowsLanguage_data()
    {
        QTest::addColumn<QStringList>("uiLanguages");
        QTest::addColumn<int>("language");
        QTest::newRow("en") << QStringList{QStringLiteral("en")} << int(core::UiLanguage::English);
        QTest::newRow("en-GB first") << QStringList{QStringLiteral("en-GB"), QStringLiteral("zh-CN")}
                                     << int(core::UiLanguage::English);
        QTest::newRow("zh-CN") << QStringList{QStringLiteral("zh-CN")} << int(core::UiLanguage::Chinese);
        QTest::newRow("zh-TW then en")
            << QStringList{QStringLiteral("zh-TW"), QStringLiteral("en")} << int(core::UiLanguage::Chinese);
        QTest::newRow("C") << QStringList{QStringLiteral("C")} << int(core::UiLanguage::Other);
        QTest::newRow("de") << QStringList{QStringLiteral("de-DE")} << int(core::UiLanguage::Other);
        QTest::newRow("eno is no en") << QStringList{QStringLiteral("eno")} << int(core::UiLanguage::Other);
        QTest::newRow("none") << QStringList{} << int(core::UiLanguage::Other);
    }
    void theUserLanguageChoosesTheWindowsLanguage()
    {
        QFETCH(QStringList, uiLanguages);
        QFETCH(int, language);
        QCOMPARE(int(core::uiLanguageOf(uiLanguages)), language);
    }

    void chineseAsAlwaysUnderTheCLocale()
    {
        QCOMPARE(core::uiLanguage(), core::UiLanguage::Other); // the tests pin LANG=C.UTF-8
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
        QVERIFY(core::installTranslation(QStringLiteral("tqx-console_en")));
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
            QString shown;
            QTimer closer;
            connect(&closer, &QTimer::timeout, this, [&shown] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    shown = box->text();
                    box->close();
                }
            });
            closer.start(5);
            w.get<QPlainTextEdit>("Text2")->setPlainText(QStringLiteral("x")); // no digit
            QTRY_COMPARE(shown, QStringLiteral("Enter a whole number of 1 or more"));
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
    }
};

QTEST_MAIN(LanguageTest)
#include "language_test.moc"
