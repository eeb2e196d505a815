// Values the window shows beyond its controls' captions: each slider's level beside it, in its
// tooltip and as its accessible value, and the tag each voice sends. Runs on the offscreen
// platform.

#include "support/form_window.h"
#include "ui/level_slider.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

class ValuesTest : public QObject {
    Q_OBJECT

    using Window = testing_support::FormWindow;

private Q_SLOTS:
    // The level is the position less one; it follows a key, a screen reader's value and the
    // reset button (whose code moves the bar with its signals blocked).
    void eachSliderShowsItsLevel_data()
    {
        QTest::addColumn<QString>("bar");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("letter");
        QTest::newRow("音量") << QStringLiteral("HScroll1") << QStringLiteral("音量") << QStringLiteral("v");
        QTest::newRow("语调") << QStringLiteral("HScroll3") << QStringLiteral("语调") << QStringLiteral("t");
        QTest::newRow("语速") << QStringLiteral("HScroll2") << QStringLiteral("语速") << QStringLiteral("s");
    }

    void eachSliderShowsItsLevel()
    {
        QFETCH(QString, bar);
        QFETCH(QString, caption);
        QFETCH(QString, letter);
        Window w;
        auto* slider = w.form.findChild<QScrollBar*>(bar);
        auto* level = w.form.findChild<QLabel*>(bar + QStringLiteral("Level"));
        QVERIFY(slider && level && level->isVisible());
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(slider);
        QVERIFY(iface && iface->valueInterface());
        QCOMPARE(iface->role(), QAccessible::Slider);
        QCOMPARE(iface->text(QAccessible::Name), caption);
        const auto shows = [&](int n) {
            const QString tag = QStringLiteral("[%1%2]").arg(letter).arg(n);
            return level->text() == QString::number(n) &&
                   slider->toolTip() == caption + "：" + QString::number(n) + "（" + tag + "）" &&
                   iface->text(QAccessible::Value) == QString::number(n) &&
                   iface->valueInterface()->currentValue().toInt() == n;
        };
        QVERIFY(shows(5));
        QCOMPARE(iface->valueInterface()->minimumValue().toInt(), 0);
        QCOMPARE(iface->valueInterface()->maximumValue().toInt(), 10);

        slider->setFocus();
        w.link.writes.clear();
        QTest::keyClick(slider, Qt::Key_Right);
        QVERIFY(shows(6));
        // A screen reader sets the level; the chip gets it, as from the mouse.
        iface->valueInterface()->setCurrentValue(10);
        QVERIFY(shows(10));
        QCOMPARE(w.link.writes.size(), 2);
        QVERIFY(w.link.writes.last().endsWith(("[" + letter + "10]").toLatin1()));
        w.get<QPushButton>("Command34")->click();
        QVERIFY(shows(5));
    }

    // A drag shows the level under the thumb before the value is taken at the release.
    void aDragShowsTheLevelUnderTheThumb()
    {
        Window w;
        auto* slider = w.form.findChild<ui::LevelSlider*>(QStringLiteral("HScroll1"));
        QVERIFY(slider);
        w.link.writes.clear();
        slider->setSliderDown(true);
        slider->setSliderPosition(9);
        QCOMPARE(w.get<QLabel>("HScroll1Level")->text(), QStringLiteral("8"));
        QCOMPARE(w.link.writes.size(), 0);
        slider->setSliderDown(false);
        QCOMPARE(w.get<QLabel>("HScroll1Level")->text(), QStringLiteral("8"));
        QCOMPARE(w.link.writes.size(), 1);
    }

    void eachVoiceSaysTheTagItSends()
    {
        Window w;
        auto* voices = w.get<QComboBox>("Combo4");
        const char* const tags[] = {"[m3]", "[m51]", "[m52]", "[m53]", "[m54]", "[m55]"};
        QCOMPARE(voices->count(), int(std::size(tags)));
        for (int i = 0; i < voices->count(); ++i)
            QCOMPARE(voices->itemData(i, Qt::ToolTipRole).toString(),
                     QStringLiteral("发送 ") + QLatin1String(tags[i]));
    }

    // Up in the emptied send box brings back what 合成 sent, Down goes back towards the empty
    // box; in a box of the user's own text the keys move the caret.
    void upAndDownBringBackWhatWasSent()
    {
        Window w;
        auto* text3 = w.get<QPlainTextEdit>("Text3");
        auto* synthesize = w.get<QPushButton>("Command6");
        for (const QString& text : {QStringLiteral("第一句"), QStringLiteral("第二句\n第二行")}) {
            text3->setPlainText(text);
            synthesize->click();
        }
        QCOMPARE(w.link.writes.size(), 2);
        const QByteArray secondFrame = w.link.writes[1];
        text3->setFocus();
        text3->clear();
        QTest::keyClick(text3, Qt::Key_Up);
        QCOMPARE(text3->toPlainText(), QStringLiteral("第二句\n第二行"));
        QCOMPARE(text3->textCursor().position(), text3->toPlainText().size());
        QTest::keyClick(text3, Qt::Key_Up);
        QCOMPARE(text3->toPlainText(), QStringLiteral("第一句"));
        QTest::keyClick(text3, Qt::Key_Down);
        QTest::keyClick(text3, Qt::Key_Down);
        QCOMPARE(text3->toPlainText(), QString());
        // The user's own text: Up is the caret's.
        QTest::keyClicks(text3, QStringLiteral("ab"));
        QTest::keyClick(text3, Qt::Key_Up);
        QCOMPARE(text3->toPlainText(), QStringLiteral("ab"));
        // The recalled text is sent as any other.
        text3->clear();
        QTest::keyClick(text3, Qt::Key_Up);
        w.link.writes.clear();
        synthesize->click();
        QCOMPARE(w.link.writes.size(), 1);
        QCOMPARE(w.link.writes[0], secondFrame);
    }

    // Off by default, and with no remembered settings (--fresh, the tests) nothing is kept.
    void rememberTheSendTextIsOffUntilTicked()
    {
        Window w;
        auto* keep = w.get<QCheckBox>("keepSendText");
        QVERIFY(keep && keep->isVisible());
        QVERIFY(!keep->isChecked());
        QCOMPARE(keep->text(), QStringLiteral("记住发送文本"));
    }
};

QTEST_MAIN(ValuesTest)
#include "values_test.moc"
