// The console's file dialogs (另存为…, 导出图片…, 导出表格…) start in the working folder, not in
// the folder the process was started in, and never read or write Qt's own settings file
// ($XDG_CONFIG_HOME/QtProject.conf and its lock): run as "regular", a planted QtProject.conf is
// neither taken nor changed, and no lock is made beside it; run as "fifo", the file and its lock
// are FIFOs, and the dialogs open and close without waiting on them (a watchdog ends a run that
// waits, since the window's thread is held then).

#include "support/form_window.h"
#include "support/read_file.h"
#include "ui/form1.h"
#include "ui/log_view.h"
#include "ui/timeline_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool g_fifo = false;
QString g_configHome; // XDG_CONFIG_HOME of this run
QString g_planted;    // a folder named in the planted QtProject.conf
QByteArray g_plantedConf;

QString qtConf()
{
    return QDir(g_configHome).filePath(QStringLiteral("QtProject.conf"));
}

bool isFifo(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

} // namespace

class FileDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dialogsStartInTheWorkingFolderAndLeaveQtsSettingsAlone_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::newRow("另存为…") << QStringLiteral("save");
        QTest::newRow("导出图片…") << QStringLiteral("timelineExportImage");
        QTest::newRow("导出表格…") << QStringLiteral("timelineExportTable");
    }

    void dialogsStartInTheWorkingFolderAndLeaveQtsSettingsAlone()
    {
        QFETCH(QString, opener);
        testing_support::FormWindow w;
        QVERIFY(QDir::currentPath() != w.dir.path());
        QPointer<QFileDialog> dialog;
        if (opener == QLatin1String("save")) {
            Q_EMIT w.get<ui::LogView>("Text4")->saveRequested();
            dialog = w.form.findChild<QFileDialog*>(QStringLiteral("logSaveDialog"));
        } else {
            w.get<QPushButton>("timelineButton")->click();
            ui::TimelineWindow* timeline = w.form.timelineWindow();
            QVERIFY(timeline);
            timeline->findChild<QAbstractButton*>(opener)->click();
            dialog = timeline->findChild<QFileDialog*>();
        }
        QVERIFY(dialog && dialog->isVisible());
        const QString folder = QFileInfo(dialog->directory().absolutePath()).canonicalFilePath();
        const QStringList history = dialog->history();
        dialog->reject();
        QTRY_VERIFY(dialog.isNull()); // deleted on close: Qt's dialog writes its state as it goes
        if (g_fifo) {
            QVERIFY(isFifo(qtConf()));
            QVERIFY(isFifo(qtConf() + QStringLiteral(".lock")));
        } else {
            QCOMPARE(testing_support::readFile(qtConf()), g_plantedConf);
            QVERIFY(!QFileInfo::exists(qtConf() + QStringLiteral(".lock")));
        }
        for (const QString& seen : history)
            QVERIFY2(!seen.contains(g_planted), qPrintable(seen));
        QCOMPARE(folder, QFileInfo(w.dir.path()).canonicalFilePath());
    }
};

int main(int argc, char** argv)
{
    // The first argument is the case ("regular" or "fifo"); QTest reads the rest.
    g_fifo = argc > 1 && std::strcmp(argv[1], "fifo") == 0;
    std::vector<char*> args(argv, argv + argc);
    if (args.size() > 1)
        args.erase(args.begin() + 1);
    argc = int(args.size());
    argv = args.data();
    QTemporaryDir home;
    QTemporaryDir elsewhere; // the process's current folder, which is not the working folder
    g_configHome = home.path();
    g_planted = QDir(home.path()).filePath(QStringLiteral("planted"));
    QDir().mkpath(g_planted);
    if (g_fifo) {
        for (const QString& name : {qtConf(), qtConf() + QStringLiteral(".lock")})
            if (::mkfifo(QFile::encodeName(name).constData(), 0600) != 0)
                return 1;
    } else {
        const QByteArray url = QUrl::fromLocalFile(g_planted).toString().toUtf8();
        g_plantedConf = "[FileDialog]\nhistory=" + url + "\nlastVisited=" + url + "\nshortcuts=" + url +
                        "\nviewMode=Detail\n";
        QFile file(qtConf());
        if (!file.open(QIODevice::WriteOnly) || file.write(g_plantedConf) != g_plantedConf.size())
            return 1;
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    QDir::setCurrent(elsewhere.path());
    // A dialog that waits on a FIFO holds the window's thread: only another thread can tell.
    std::atomic<bool> done = false;
    std::thread watchdog([&done] {
        for (int i = 0; i < 600 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!done) {
            std::fprintf(stderr, "FAIL: a file dialog waited 60 s on Qt's settings file or its lock\n");
            std::fflush(stderr);
            ::_exit(1);
        }
    });
    int result = 0;
    {
        QApplication app(argc, argv);
        FileDialogTest test;
        result = QTest::qExec(&test, argc, argv);
    }
    done = true;
    watchdog.join();
    return result;
}

#include "file_dialog_test.moc"
