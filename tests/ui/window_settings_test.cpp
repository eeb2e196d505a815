// The window's size and place are remembered: written shortly after the user moves or resizes
// it (a run killed later keeps them), taken by the next window before it is shown.

#include "core/remembered_settings.h"
#include "support/form_window.h"
#include "ui/form1.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class WindowSettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void geometrySurvivesARestart()
    {
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("tqx-console.conf"));
        const QSize chosen(ui::Form1::kClientWidth + 150, ui::Form1::kClientHeight + 120);
        {
            core::RememberedSettings settings(path);
            ui::Form1 form;
            form.rememberGeometry(&settings);
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            form.resize(chosen);
            // On disk while the window is still up: nothing waits for a clean close.
            QTRY_VERIFY_WITH_TIMEOUT(core::RememberedSettings(path).geometry().size() > 0, 5000);
        }
        core::RememberedSettings settings(path);
        ui::Form1 next;
        next.rememberGeometry(&settings);
        next.show();
        QVERIFY(QTest::qWaitForWindowExposed(&next));
        QCOMPARE(next.size(), chosen);
    }

    void withoutSettingsTheWindowKeepsItsDesignSize()
    {
        core::RememberedSettings fresh;
        ui::Form1 form;
        const QSize design = form.size();
        form.rememberGeometry(&fresh);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.size(), design);
    }
};

QTEST_MAIN(WindowSettingsTest)
#include "window_settings_test.moc"
