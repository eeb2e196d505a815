// The window on screens of several sizes and scales (the offscreen platform given the screen):
// at the design size every control stands where the design puts it; on a screen too small for it, it fits the
// screen, the status bar stays in sight and every control can be scrolled into view, also by
// the keyboard alone.
//
//   ui_small_screen_test WIDTHxHEIGHT SCALE [QTest options]
//
// With TQX_SCREENSHOT_DIR set, it also saves what the window shows there.

#include "support/form_window.h"
#include "text/ui_language.h"
#include "ui/form1.h"
#include "ui/log_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

namespace {

QSize g_screen;
double g_scale = 1;

// The screen a user has, in device pixels, and the size of the client area at this scale.
bool designFits()
{
    const QSize design(ui::Form1::kClientWidth, ui::Form1::kClientHeight + 60);
    return g_screen.width() / g_scale >= design.width() + 16 &&
           g_screen.height() / g_scale >= design.height() + 48;
}

// The window on its screen, and each named control inside the window and shown.
void verifyOnItsScreen(QWidget* window, std::initializer_list<const char*> controls)
{
    const QRect screen = window->screen()->availableGeometry();
    QVERIFY2(screen.contains(window->frameGeometry()),
             qPrintable(QStringLiteral("%1 %2x%3 on a screen of %4x%5")
                            .arg(window->objectName())
                            .arg(window->width())
                            .arg(window->height())
                            .arg(screen.width())
                            .arg(screen.height())));
    for (const char* name : controls) {
        auto* control = window->findChild<QWidget*>(QString::fromLatin1(name));
        QVERIFY2(control && control->isVisible(), name);
        QVERIFY2(window->rect().contains(QRect(control->mapTo(window, QPoint(0, 0)), control->size())), name);
    }
}

} // namespace

class SmallScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theWindowFitsTheScreenAndTheStatusBarIsInSight()
    {
        testing_support::FormWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.form));
        const QRect screen = w.form.screen()->availableGeometry();
        QVERIFY2(screen.contains(w.form.frameGeometry()),
                 qPrintable(QStringLiteral("window %1x%2 on a screen of %3x%4")
                                .arg(w.form.width())
                                .arg(w.form.height())
                                .arg(screen.width())
                                .arg(screen.height())));
        QStatusBar* status = w.form.statusBar();
        QVERIFY(status->isVisible());
        QVERIFY(w.form.rect().contains(QRect(status->mapTo(&w.form, QPoint(0, 0)), status->size())));
        auto* scroll = w.get<QScrollArea>("clientScroll");
        if (designFits()) {
            // As it always was: the design size, nothing to scroll.
            QCOMPARE(w.get<QWidget>("client")->size(),
                     QSize(ui::Form1::kClientWidth, ui::Form1::kClientHeight));
            QVERIFY(!scroll);
        } else {
            QVERIFY(scroll);
        }
        screenshot(w.form);
    }

    // On a screen too small for the design the window takes all the screen it has, with no
    // horizontal scroll bar where the screen is as wide as the design; the regions neither overlap
    // nor get less room than they need, and the work log takes the height the other rows leave,
    // at least ten rows. On a screen as high as 1366×768 at 1.5 the whole log is in sight as the
    // window opens (the engineering window's internal row stands above it).
    void theWindowUsesTheScreenItHasAndTheLogTakesTheRest_data()
    {
        QTest::addColumn<bool>("engineering");
        QTest::newRow("as shipped") << false;
        QTest::newRow("engineering") << true;
    }
    void theWindowUsesTheScreenItHasAndTheLogTakesTheRest()
    {
        QFETCH(bool, engineering);
        if (designFits())
            QSKIP("the screen holds the design");
        testing_support::FormWindow w(engineering);
        QVERIFY(QTest::qWaitForWindowExposed(&w.form));
        const QSize room = w.form.screen()->availableGeometry().size() - QSize(16, 48);
        QCOMPARE(w.form.size(), room);
        auto* scroll = w.get<QScrollArea>("clientScroll");
        QVERIFY(scroll);
        const int bar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        if (room.width() >= ui::Form1::kClientWidth + bar)
            QVERIFY(!scroll->horizontalScrollBar()->isVisible());

        // The regions: inside the client area, apart, and given what their contents need.
        QWidget* client = w.get<QWidget>("client");
        QList<QWidget*> regions;
        for (QWidget* child : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisibleTo(&w.form))
                regions << child;
        QVERIFY(regions.size() >= 8);
        for (qsizetype i = 0; i < regions.size(); ++i) {
            const QWidget* a = regions[i];
            QVERIFY2(client->rect().contains(a->geometry()), qPrintable(a->objectName()));
            QVERIFY2(a->width() >= a->minimumSizeHint().width() &&
                         a->height() >= a->minimumSizeHint().height(),
                     qPrintable(QStringLiteral("%1 %2x%3, needs %4x%5")
                                    .arg(a->objectName())
                                    .arg(a->width())
                                    .arg(a->height())
                                    .arg(a->minimumSizeHint().width())
                                    .arg(a->minimumSizeHint().height())));
            for (qsizetype j = i + 1; j < regions.size(); ++j)
                QVERIFY2(!a->geometry().intersects(regions[j]->geometry()),
                         qPrintable(a->objectName() + QStringLiteral(" over ") + regions[j]->objectName()));
        }
        // The switches in the frames' caption lines stay inside their frames.
        for (const char* name : {"sendCaptionLine", "logCaptionLine"}) {
            auto* line = w.get<QWidget>(name);
            QVERIFY2(line->x() >= 0 && line->x() + line->width() <= line->parentWidget()->width(), name);
        }

        auto* log = w.get<ui::LogView>("Text4");
        for (int i = 0; i < 40; ++i)
            w.controller->appendLogLine(QStringLiteral("第 %1 行").arg(i));
        log->settle();
        QVERIFY2(log->shownLines().size() >= ui::Form1::kLeastLogRows,
                 qPrintable(QString::number(log->shownLines().size())));
        if (!engineering && w.form.screen()->availableGeometry().height() >= 512) {
            const QRect shown(log->mapTo(scroll->viewport(), QPoint(0, 0)), log->size());
            QVERIFY2(scroll->viewport()->rect().contains(shown),
                     qPrintable(QStringLiteral("the log at %1,%2 %3x%4 in %5x%6")
                                    .arg(shown.x())
                                    .arg(shown.y())
                                    .arg(shown.width())
                                    .arg(shown.height())
                                    .arg(scroll->viewport()->width())
                                    .arg(scroll->viewport()->height())));
        }
    }

    void everyControlCanBeScrolledIntoView()
    {
        testing_support::FormWindow w(true); // the internal row too
        QVERIFY(QTest::qWaitForWindowExposed(&w.form));
        auto* scroll = w.get<QScrollArea>("clientScroll");
        if (!scroll) {
            // The screen holds the whole window: every control is in it.
            QVERIFY(designFits());
            for (QWidget* control : w.get<QWidget>("client")->findChildren<QWidget*>()) {
                if (control->isVisibleTo(&w.form))
                    QVERIFY2(
                        w.form.rect().contains(QRect(control->mapTo(&w.form, QPoint(0, 0)), control->size())),
                        qPrintable(control->objectName()));
            }
            return;
        }
        int controls = 0;
        QWidget* client = w.get<QWidget>("client");
        for (QWidget* control : client->findChildren<QWidget*>()) {
            const bool isControl = qobject_cast<QAbstractButton*>(control) ||
                                   qobject_cast<QComboBox*>(control) || qobject_cast<QScrollBar*>(control) ||
                                   qobject_cast<QPlainTextEdit*>(control);
            if (!isControl || !control->isVisibleTo(&w.form))
                continue;
            ++controls;
            // Scrolled so that its corner is at the viewport's: the bars reach far enough when
            // the whole control (or as much as the viewport holds) is then in sight.
            const QRect inClient(control->mapTo(client, QPoint(0, 0)), control->size());
            scroll->horizontalScrollBar()->setValue(inClient.left());
            scroll->verticalScrollBar()->setValue(inClient.top());
            const QRect viewport = scroll->viewport()->rect();
            const QRect shown(control->mapTo(scroll->viewport(), QPoint(0, 0)),
                              control->size().boundedTo(viewport.size()));
            QVERIFY2(viewport.contains(shown), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 in %6x%7")
                                                              .arg(control->objectName())
                                                              .arg(shown.x())
                                                              .arg(shown.y())
                                                              .arg(shown.width())
                                                              .arg(shown.height())
                                                              .arg(viewport.width())
                                                              .arg(viewport.height())));
        }
        QVERIFY(controls > 30);
    }

    void tabbingToAControlOutOfSightScrollsToIt()
    {
        testing_support::FormWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.form));
        auto* scroll = w.get<QScrollArea>("clientScroll");
        if (!scroll)
            QSKIP("the screen holds the whole window");
        w.form.activateWindow();
        auto* text3 = w.get<QWidget>("Text3");
        text3->setFocus();
        // Tab from the send text until the encoding list, the last control of the window.
        QWidget* combo5 = w.get<QWidget>("Combo5");
        for (int i = 0; i < 60 && QApplication::focusWidget() != combo5; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), combo5);
        const QRect shown(combo5->mapTo(scroll->viewport(), QPoint(0, 0)), combo5->size());
        QVERIFY(scroll->viewport()->rect().contains(shown));
    }

    // A key that moves the focus without Tab (Ctrl+F to the find bar) scrolls to it too.
    void theFindBarOpensInSight()
    {
        testing_support::FormWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.form));
        auto* scroll = w.get<QScrollArea>("clientScroll");
        if (!scroll)
            QSKIP("the screen holds the whole window");
        w.form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.form));
        QWidget* text3 = w.get<QWidget>("Text3");
        text3->setFocus();
        scroll->verticalScrollBar()->setValue(0);
        QTest::keyClick(text3, Qt::Key_F, Qt::ControlModifier);
        QWidget* findText = w.get<QWidget>("logFindText");
        QTRY_VERIFY(findText->hasFocus());
        const QRect shown(findText->mapTo(scroll->viewport(), QPoint(0, 0)), findText->size());
        QVERIFY2(scroll->viewport()->rect().contains(shown),
                 qPrintable(QStringLiteral("the find box at %1,%2 in %3x%4")
                                .arg(shown.x())
                                .arg(shown.y())
                                .arg(scroll->viewport()->width())
                                .arg(scroll->viewport()->height())));
    }

    // 另存为…'s dialog, with its choice of encoding under the file name, fits the screen too.
    void theSaveDialogAndItsEncodingChoiceAreOnTheScreen()
    {
        testing_support::FormWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.form));
        Q_EMIT w.get<ui::LogView>("Text4")->saveRequested();
        auto* dialog = w.form.findChild<QFileDialog*>(QStringLiteral("logSaveDialog"));
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        verifyOnItsScreen(dialog, {"fileTypeCombo", "buttonBox"});
        if (QTest::currentTestFailed())
            return;
        dialog->reject();
    }

    // So does the session timeline, with its buttons under the plot and the table.
    void theTimelineWindowAndItsButtonsAreOnTheScreen()
    {
        testing_support::FormWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.form));
        w.form.showTimeline();
        auto* timeline = w.form.findChild<QWidget*>(QStringLiteral("timelineWindow"));
        QVERIFY(timeline);
        QVERIFY(QTest::qWaitForWindowExposed(timeline));
        verifyOnItsScreen(timeline, {"timelineFollow", "timelineExportImage", "timelineExportTable"});
        if (QTest::currentTestFailed())
            return;
        // Its export dialogs too.
        for (const char* name : {"timelineExportImage", "timelineExportTable"}) {
            timeline->findChild<QPushButton*>(QString::fromLatin1(name))->click();
            auto* dialog = timeline->findChild<QFileDialog*>();
            QVERIFY2(dialog && QTest::qWaitForWindowExposed(dialog), name);
            verifyOnItsScreen(dialog, {});
            if (QTest::currentTestFailed())
                return;
            dialog->reject();
            QTRY_VERIFY(!timeline->findChild<QFileDialog*>());
        }
    }

private:
    static void screenshot(QWidget& window)
    {
        const QString dir = qEnvironmentVariable("TQX_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        const QString name = QStringLiteral("screenshot-%1x%2-scale%3-%4.png")
                                 .arg(g_screen.width())
                                 .arg(g_screen.height())
                                 .arg(g_scale)
                                 .arg(text::uiLanguage() == text::UiLanguage::English ? QStringLiteral("en")
                                                                                      : QStringLiteral("zh"));
        // The status bar's texts are set by queued calls: delivered before the picture is taken.
        QCoreApplication::sendPostedEvents();
        window.grab().save(QDir(dir).filePath(name));
    }
};

int main(int argc, char** argv)
{
    // The screen is the platform's: it is chosen before the application exists.
    if (argc < 3 || std::sscanf(argv[1], "%dx%d", &g_screen.rwidth(), &g_screen.rheight()) != 2) {
        std::fprintf(stderr, "usage: %s WIDTHxHEIGHT SCALE [QTest options]\n", argv[0]);
        return 2;
    }
    g_scale = std::atof(argv[2]);
    QTemporaryDir dir;
    const QString config = QDir(dir.path()).filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 2;
    file.write(QStringLiteral(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": %1, "height": %2,
                                   "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(g_screen.width())
                   .arg(g_screen.height())
                   .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    qputenv("QT_SCALE_FACTOR", QByteArray(argv[2]));
    int qtArgc = argc - 2;
    std::vector<char*> qtArgv{argv[0]};
    for (int i = 3; i < argc; ++i)
        qtArgv.push_back(argv[i]);
    qtArgv.push_back(nullptr);
    QApplication app(qtArgc, qtArgv.data());
    // As the console does: English captions are longer, and must fit as well.
    if (text::uiLanguage() == text::UiLanguage::English)
        text::installTranslation(QStringLiteral("tqx-console_en"));
    SmallScreenTest test;
    return QTest::qExec(&test, qtArgc, qtArgv.data());
}

#include "small_screen_test.moc"
