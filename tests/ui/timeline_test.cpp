// The session timeline on the real window, with the console against the virtual chip over a
// pseudo terminal and the real QSerialPort: a session of some hundred frames shows whole, its
// table says what the work log says, the exports open as PNG, SVG and CSV, and 清空--工作记录
// empties it.

#include "core/console_controller.h"
#include "support/chip_console.h"
#include "support/memory_views.h"
#include "support/time_bounds.h"
#include "ui/form1.h"
#include "ui/log_view.h"
#include "ui/timeline_plot.h"
#include "ui/timeline_table_model.h"
#include "ui/timeline_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QXmlStreamReader>

#include <utility>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr int kBoundMs = 10000 * testing_support::kSlowdown;

// The real window, made before the console that uses its controls. Its message boxes are answered
// at once: a box nobody answers would hold the test.
struct RealWindow {
    ui::Form1 form;
    view::MemoryMessages messages;
};

// The console on the chip at 1000 times real time, in the real window, shown.
struct ChipWindow : RealWindow, testing_support::ChipConsole {
    // recordTimeScale: how many times real time the record takes the chip's clock to run.
    explicit ChipWindow(double recordTimeScale = 1.0) : ChipConsole(inWindow(*this, recordTimeScale))
    {
        form.show();
    }

    static Options inWindow(RealWindow& window, double recordTimeScale)
    {
        Options options = atScale(1000.0);
        options.views = window.form.views();
        options.views->messages = &window.messages;
        options.clocks.chipTimeScale = recordTimeScale;
        options.beforeLoad = [&window](core::ConsoleController& controller) {
            window.form.attach(&controller);
        };
        return options;
    }
};

// The codes of the reply lines after each frame's record in the work log, one list a frame.
QList<QStringList> repliesInLog(const QString& log)
{
    static const QRegularExpression reply(QStringLiteral("^<---- 返回：([0-9A-F]{2}) "));
    QList<QStringList> frames;
    for (const QString& line : log.split(QStringLiteral("\r\n"))) {
        if (line.startsWith(QStringLiteral("发出一帧，字节数 ")))
            frames << QStringList();
        else if (const QRegularExpressionMatch m = reply.match(line); m.hasMatch() && !frames.isEmpty())
            frames.last() << m.captured(1);
    }
    return frames;
}

// RFC 4180 fields of one CSV line.
QStringList csvFields(const QString& line)
{
    QStringList fields{QString()};
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted && c == u'"' && i + 1 < line.size() && line[i + 1] == u'"')
            fields.last() += u'"', ++i;
        else if (c == u'"')
            quoted = !quoted;
        else if (c == u',' && !quoted)
            fields << QString();
        else
            fields.last() += c;
    }
    return fields;
}

// The records of a whole CSV file (RFC 4180: a quoted field may hold CR LF).
QList<QStringList> csvRecords(const QString& text)
{
    QList<QStringList> records;
    QStringList fields{QString()};
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted && c == u'"' && i + 1 < text.size() && text[i + 1] == u'"')
            fields.last() += u'"', ++i;
        else if (c == u'"')
            quoted = !quoted;
        else if (c == u',' && !quoted)
            fields << QString();
        else if (!quoted && c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            records << std::exchange(fields, QStringList{QString()}), ++i;
        else
            fields.last() += c;
    }
    return records;
}

} // namespace

class TimelineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsEveryFrameOfASessionAndMatchesTheLog();
    void exportsOpenAsPngSvgAndCsv();
    void exportToAFolderThatIsNotThereSaysWhy();
    void exportNeverReplacesWhatIsNoRegularFile();
    void exportToAFullDiskSaysSo();
    void aChipFloodingTheLineKeepsTheTableAndHoverShort();
    void aLargeExportRunsBesideTheWindowAndEndsWholeWhenTheWindowGoes();
    void theButtonOpensItAndClearingTheLogEmptiesIt();
    void wheelZoomsAndStopsFollowingHoverTellsTheTimes();
    void sendTimesAreTheLocalClock();
    void theTableCopiesWhatItShows();
    void controlCharactersAndFormulasInTextsReachNoExportRaw();
    void followingKeepsTheNewestFrameInViewAfterAnyIdleTime();
    void speechCutShortAndAPauseHaveTheirBarsAndCells();
    void theNextProblemFrameIsFoundWithoutScrolling();
    void aFrameWrittenBehindALongOneWaitsForTheLine();
    void theWireEndFollowsTheChipsTimeScale();
    void theBytesAndTheWholeTextAreInTheTableAndTheCsv();
    void aRowLeadsToItsRecordAndTheRecordBackToItsRow();
    void aCopyOfManyRowsIsWholeAndACopyAgainReplacesIt();
};

void TimelineTest::showsEveryFrameOfASessionAndMatchesTheLog()
{
    ChipWindow w;
    QVERIFY(w.link.isOpen());
    w.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    QTest::keyClick(&w.form, Qt::Key_T, Qt::ControlModifier);
    ui::TimelineWindow* timeline = w.form.timelineWindow();
    QVERIFY(timeline);
    QVERIFY(timeline->isVisible());
    QCOMPARE(timeline->windowTitle(), QStringLiteral("会话时间线"));

    // 300 frames, each sent once the one before is answered: stop frames and, every tenth, a
    // short text spoken to its 4F.
    w.form.findChild<QPlainTextEdit*>(QStringLiteral("Text3"))->setPlainText(QStringLiteral("你好"));
    int sent = 0;
    for (int i = 0; i < 300; ++i) {
        const int answersBefore = int(w.log().count(QStringLiteral("41  接收成功")));
        const int idleBefore = int(w.log().count(QStringLiteral("4F  芯片空闲")));
        if (i % 10 == 0) {
            w.controller->Command6_Click();
            QVERIFY(QTest::qWaitFor(
                [&] { return w.log().count(QStringLiteral("4F  芯片空闲")) > idleBefore; }, kBoundMs));
        } else {
            // A stop is answered 41 then 4F: the next frame waits for both, so that each frame's
            // replies come before the next one's record.
            w.controller->Command7_Click();
            QVERIFY(QTest::qWaitFor(
                [&] { return w.log().count(QStringLiteral("4F  芯片空闲")) > idleBefore; }, kBoundMs));
        }
        ++sent;
        QVERIFY(QTest::qWaitFor([&] { return w.log().count(QStringLiteral("41  接收成功")) > answersBefore; },
                                kBoundMs));
    }
    QVERIFY(QTest::qWaitFor([&] { return timeline->model()->rowCount() == sent; }, kBoundMs));
    timeline->refresh();
    const QList<QStringList> fromLog = repliesInLog(w.log());
    QCOMPARE(fromLog.size(), sent);
    ui::TimelineTableModel* model = timeline->model();
    for (int row = 0; row < sent; ++row) {
        QCOMPARE(model->cell(row, ui::TimelineTableModel::Number), QString::number(row + 1));
        QCOMPARE(model->cell(row, ui::TimelineTableModel::Replies), fromLog[row].join(u' '));
        QCOMPARE(model->cell(row, ui::TimelineTableModel::Bytes),
                 row % 10 == 0 ? QStringLiteral("9") : QStringLiteral("4"));
        QVERIFY(!model->cell(row, ui::TimelineTableModel::AcceptMs).isEmpty());
    }
    QCOMPARE(model->cell(0, ui::TimelineTableModel::Text), QStringLiteral("你好"));
    QCOMPARE(model->cell(1, ui::TimelineTableModel::Text), QStringLiteral("停止"));
    QVERIFY(!model->cell(0, ui::TimelineTableModel::SpokenSeconds).isEmpty());
    // Followed live: the newest row is in view.
    QVERIFY(timeline->plot()->following());
    QTableView* table = timeline->table();
    QVERIFY(table->visualRect(model->index(sent - 1, 0)).intersects(table->viewport()->rect()));
}

void TimelineTest::exportsOpenAsPngSvgAndCsv()
{
    ChipWindow w;
    // The chip answers a stop with 41 and, idle, 4F; a status query with 41 and 4F.
    w.controller->Command7_Click();
    QVERIFY(QTest::qWaitFor([&] { return w.log().count(QStringLiteral("4F  芯片空闲")) >= 1; }, kBoundMs));
    w.controller->Command28_Click();
    QVERIFY(QTest::qWaitFor([&] { return w.log().count(QStringLiteral("4F  芯片空闲")) >= 2; }, kBoundMs));
    w.form.showTimeline();
    ui::TimelineWindow* timeline = w.form.timelineWindow();
    timeline->refresh();

    QTemporaryDir out;
    const QString png = out.filePath(QStringLiteral("t.png"));
    const QString svg = out.filePath(QStringLiteral("t.svg"));
    const QString csv = out.filePath(QStringLiteral("t.csv"));
    QVERIFY(timeline->exportImage(png));
    QVERIFY(timeline->exportImage(svg));
    QVERIFY(timeline->exportTable(csv));

    const QImage image(png);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), timeline->plot()->size());
    QSvgRenderer renderer(svg);
    QVERIFY(renderer.isValid());

    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // A byte-order mark first: a spreadsheet on a Chinese system reads the file as UTF-8.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(bytes.mid(3));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.takeLast(), QString()); // ends with CR LF
    QCOMPARE(lines.first(),
             QStringLiteral("序号,发送时间,命令,字节数,接收(ms),播音(秒),播音结束,应答,字节,文本"));
    QCOMPARE(lines.size(), 1 + timeline->model()->rowCount());
    const QStringList first = csvFields(lines[1]);
    QCOMPARE(first.size(), 10);
    QCOMPARE(first[0], QStringLiteral("1"));
    QCOMPARE(first[2], QStringLiteral("停止"));
    QCOMPARE(first[8], QStringLiteral("FD 00 01 02"));
    QCOMPARE(first[9], QStringLiteral("停止"));
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"))
                .match(first[1])
                .hasMatch());
    QCOMPARE(csvFields(lines[2])[9], QStringLiteral("查询"));
    QCOMPARE(csvFields(lines[2])[7], QStringLiteral("41 4F"));
}

void TimelineTest::exportToAFolderThatIsNotThereSaysWhy()
{
    ChipWindow w;
    w.form.showTimeline();
    QTemporaryDir out;
    QString error;
    QVERIFY(!w.form.timelineWindow()->exportTable(out.filePath(QStringLiteral("gone/t.csv")), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!w.form.timelineWindow()->exportImage(out.filePath(QStringLiteral("gone/t.png")), &error));
    QVERIFY(!QFile::exists(out.filePath(QStringLiteral("gone"))));
}

// A session record of `frames` stop frames, each with its 41 and 4F.
static void fill(session::SessionRecord& record, int frames)
{
    const QByteArray stop = QByteArray::fromHex("FD000102");
    for (int i = 0; i < frames; ++i) {
        const session::Micros at = session::Micros(i) * 100'000;
        record.sent(stop, at, 1'766'000'000'000 + at / 1000, at + 4'000);
        record.replied(0x41, at + 5'000);
        record.replied(0x4F, at + 6'000);
    }
}

void TimelineTest::exportNeverReplacesWhatIsNoRegularFile()
{
    // The exports write a temporary file that is renamed over the name: over a FIFO or a device
    // a regular file would take its place (as root, even the system's /dev/null through a link).
    session::SessionRecord record;
    fill(record, 3);
    ui::TimelineWindow window(record, [] { return session::Micros(400'000); });
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo.csv"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QFile::link(fifo, dir.filePath(QStringLiteral("to-fifo.png")));
    QDir(dir.path()).mkdir(QStringLiteral("folder.svg"));
    QStringList names{QStringLiteral("fifo.csv"), QStringLiteral("to-fifo.png"),
                      QStringLiteral("folder.svg")};
    // A device of our own, as only root can make one: the system's stay out of the test's reach.
    if (::geteuid() == 0 && ::mknod(QFile::encodeName(dir.filePath(QStringLiteral("null"))).constData(),
                                    S_IFCHR | 0666, makedev(1, 3)) == 0) {
        QFile::link(dir.filePath(QStringLiteral("null")), dir.filePath(QStringLiteral("to-device.csv")));
        names << QStringLiteral("to-device.csv");
    }
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        QString error;
        const bool ok = name.endsWith(QStringLiteral(".csv")) ? window.exportTable(path, &error)
                                                              : window.exportImage(path, &error);
        QVERIFY2(!ok, qPrintable(name));
        QVERIFY2(!error.isEmpty(), qPrintable(name));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QVERIFY2(!S_ISREG(st.st_mode), qPrintable(name + QStringLiteral(" was replaced by a file")));
    }
}

void TimelineTest::exportToAFullDiskSaysSo()
{
    // A real full disk: a tmpfs of 16 KiB, filled, in a mount namespace of a child's own. The
    // child runs this very test with TQX_FULL_DISK naming that folder.
    const QByteArray full = qgetenv("TQX_FULL_DISK");
    if (!full.isEmpty()) {
        session::SessionRecord record;
        fill(record, 20);
        ui::TimelineWindow window(record, [] { return session::Micros(3'000'000); });
        for (const QString& name :
             {QStringLiteral("t.csv"), QStringLiteral("t.png"), QStringLiteral("t.svg")}) {
            const QString path = QString::fromLocal8Bit(full) + u'/' + name;
            QString error;
            const bool ok = name.endsWith(QStringLiteral(".csv")) ? window.exportTable(path, &error)
                                                                  : window.exportImage(path, &error);
            QVERIFY2(!ok, qPrintable(name + QStringLiteral(" told as saved on a full disk")));
            QVERIFY2(error.contains(QStringLiteral("No space left on device")), qPrintable(error));
            QVERIFY2(!QFile::exists(path), qPrintable(name));
        }
        return;
    }
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
        QSKIP("mounting a small tmpfs needs root and unshare");
    QTemporaryDir dir;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    child.setProcessEnvironment(env);
    child.start(QStringLiteral("unshare"),
                {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"),
                 QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("mount -t tmpfs -o size=16k tmpfs \"$1\" || exit 77; "
                                "head -c 65536 /dev/zero > \"$1/filler\" 2>/dev/null; "
                                "TQX_FULL_DISK=\"$1\" exec \"$2\" exportToAFullDiskSaysSo"),
                 QStringLiteral("sh"), dir.path(), QCoreApplication::applicationFilePath()});
    QVERIFY(child.waitForFinished(60000));
    if (child.exitCode() == 77)
        QSKIP("no tmpfs could be mounted here");
    QVERIFY2(child.exitCode() == 0, child.readAllStandardOutput().constData());
}

void TimelineTest::aChipFloodingTheLineKeepsTheTableAndHoverShort()
{
    // A chip sending 41 a thousand times a second gives the newest frame every one of them: the
    // cell, the hover and the row's marks were made of all of them at each repaint (10⁵ in less
    // than two minutes: 0.14 s a repaint, ten repaints a second).
    session::SessionRecord record;
    fill(record, 1);
    for (int i = 0; i < 100'000; ++i)
        record.replied(0x41, 10'000 + i * 1000);
    ui::TimelineWindow window(record, [] { return session::Micros(200'000'000); });
    window.refresh();
    const QString cell = window.model()->cell(0, ui::TimelineTableModel::Replies);
    QVERIFY2(cell.size() < 100, qPrintable(cell.left(200)));
    QVERIFY2(cell.startsWith(QStringLiteral("41 4F 41 41")) &&
                 cell.endsWith(QStringLiteral("（共100002个）")),
             qPrintable(cell));
    const QString hover = window.plot()->hoverText(QPoint(10, ui::TimelinePlot::kAxisHeight + 5));
    QVERIFY2(hover.count(u'\n') < 30, qPrintable(hover.left(400)));
    QVERIFY2(hover.contains(QStringLiteral("共 100002 个应答")), qPrintable(hover.right(200)));
    // The CSV still holds every one.
    QVERIFY(window.model()->csv().contains(QByteArray("41 4F") + QByteArray(" 41").repeated(100'000) + ','));
}

void TimelineTest::aLargeExportRunsBesideTheWindowAndEndsWholeWhenTheWindowGoes()
{
    // 导出表格… of 10⁵ frames held the window for about 0.2 s: the rows were made and the file
    // written in the dialog's answer. Now the button's export is made beside the window, and the
    // window going (its console ended) waits for it to end whole.
    session::SessionRecord record;
    fill(record, 100'000);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.csv"));
    {
        ui::TimelineWindow window(record, [] { return session::Micros(10'100'000'000); });
        window.show();
        window.refresh();
        window.findChild<QPushButton*>(QStringLiteral("timelineExportTable"))->click();
        auto* dialog = window.findChild<QFileDialog*>();
        QVERIFY(dialog);
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();
        QVERIFY2(!QFile::exists(path), "the export was written before the dialog's answer returned");
        // Frames keep coming meanwhile; the file has the frames of the moment it began.
        fill(record, 10);
        // A failure is told when the export has ended.
        const QString fifo = dir.filePath(QStringLiteral("fifo.csv"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        window.startExport(fifo, true);
        // After the export of 10⁵ rows before it, which takes seconds under the sanitizers on a
        // loaded machine.
        QVERIFY(QTest::qWaitFor(
            [&] {
                const auto* box = window.findChild<QMessageBox*>();
                return box && box->text().contains(QStringLiteral("不是普通文件"));
            },
            kBoundMs));
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray csv = file.readAll();
    QCOMPARE(csv.count("\r\n"), 1 + 100'000);
    QVERIFY(csv.endsWith(",41 4F,FD 00 01 02,停止\r\n"));
}

void TimelineTest::theButtonOpensItAndClearingTheLogEmptiesIt()
{
    ChipWindow w;
    auto* button = w.form.findChild<QPushButton*>(QStringLiteral("timelineButton"));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("时间线"));
    QCOMPARE(button->parentWidget()->objectName(), QStringLiteral("Frame6"));
    w.controller->Command7_Click();
    QVERIFY(QTest::qWaitFor([&] { return w.log().contains(QStringLiteral("41  接收成功")); }, kBoundMs));
    button->click();
    ui::TimelineWindow* timeline = w.form.timelineWindow();
    QVERIFY(timeline && timeline->isVisible());
    QVERIFY(QTest::qWaitFor([&] { return timeline->model()->rowCount() == 1; }, kBoundMs));
    w.form.findChild<QPushButton*>(QStringLiteral("Command2"))->click();
    QVERIFY(QTest::qWaitFor([&] { return timeline->model()->rowCount() == 0; }, kBoundMs));
    // Opening it again brings back the same window.
    button->click();
    QCOMPARE(w.form.timelineWindow(), timeline);
}

void TimelineTest::wheelZoomsAndStopsFollowingHoverTellsTheTimes()
{
    ChipWindow w;
    w.controller->Command28_Click();
    QVERIFY(QTest::qWaitFor([&] { return w.log().contains(QStringLiteral("41  接收成功")); }, kBoundMs));
    w.form.showTimeline();
    ui::TimelineWindow* timeline = w.form.timelineWindow();
    timeline->refresh();
    ui::TimelinePlot* plot = timeline->plot();
    auto* follow = timeline->findChild<QCheckBox*>(QStringLiteral("timelineFollow"));
    QVERIFY(follow->isChecked());
    const double before = plot->microsPerPixel();
    const QPointF at(plot->width() / 2.0, ui::TimelinePlot::kAxisHeight + 5);
    QWheelEvent wheel(at, plot->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(plot, &wheel);
    QVERIFY(plot->microsPerPixel() < before);
    QVERIFY(!plot->following());
    QVERIFY(!follow->isChecked());
    const QString hover = plot->hoverText(QPoint(10, ui::TimelinePlot::kAxisHeight + 5));
    QVERIFY2(hover.contains(QStringLiteral("发送：")), qPrintable(hover));
    QVERIFY2(hover.contains(QStringLiteral("应答 41：")), qPrintable(hover));
    follow->setChecked(true);
    QVERIFY(plot->following());
}

void TimelineTest::sendTimesAreTheLocalClock()
{
    // The table keeps the date and minute between rows; every time must still read as Qt reads it.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const qint64 ms :
         {now, now + 1, now - now % 60'000, now - now % 60'000 - 1, qint64(0), qint64(-1),
          qint64(1'711'846'799'999), qint64(1'711'846'800'000), now + qint64(3'600'000) * 24 * 180}) {
        QCOMPARE(ui::wallClockText(ms),
                 QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    }
}

void TimelineTest::theTableCopiesWhatItShows()
{
    ChipWindow w;
    w.controller->Command7_Click();
    QVERIFY(QTest::qWaitFor([&] { return w.log().contains(QStringLiteral("41  接收成功")); }, kBoundMs));
    w.form.showTimeline();
    ui::TimelineWindow* timeline = w.form.timelineWindow();
    timeline->refresh();
    QTableView* table = timeline->table();
    QCOMPARE(table->model()->headerData(0, Qt::Horizontal, Qt::AccessibleTextRole).toString(),
             QStringLiteral("序号"));
    QCOMPARE(table->model()->index(0, ui::TimelineTableModel::Text).data(Qt::AccessibleTextRole).toString(),
             QStringLiteral("停止"));
    table->setFocus();
    table->selectRow(0);
    QApplication::clipboard()->clear();
    QTest::keySequence(table, QKeySequence::Copy);
    QTRY_VERIFY(!QApplication::clipboard()->text().isEmpty()); // made between events
    const QStringList lines = QApplication::clipboard()->text().split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(lines.size() == 2, qPrintable(QApplication::clipboard()->text()));
    QCOMPARE(lines[0],
             QStringLiteral("序号\t发送时间\t命令\t字节数\t接收(ms)\t播音(秒)\t播音结束\t应答\t字节\t文本"));
    QVERIFY2(lines[1].startsWith(QStringLiteral("1\t")) && lines[1].endsWith(QStringLiteral("\t停止")),
             qPrintable(lines[1]));
}

void TimelineTest::controlCharactersAndFormulasInTextsReachNoExportRaw()
{
    // A raw test frame (FD 00 05 01 01 41 01 42) or a text with a form feed gave labels with
    // control bytes: the SVG held them raw in <text> (no XML reader takes that), the table and
    // the plot showed them as boxes, and a copied row with a CR LF became two rows when pasted.
    // A text that begins with = is the user's own, and a spreadsheet evaluated it.
    struct Case {
        QString label;
        QString shown; // in the table, the plot and the SVG
        QString csv;   // the CSV's field, unquoted
    };
    const QString lone = QStringLiteral("ab") + QChar(char16_t(0xD83D)); // a pair cut at the label's end
    const QList<Case> cases{
        {QStringLiteral("A\u0001B"), QStringLiteral("A␁B"), QStringLiteral("A␁B")},
        {QStringLiteral("你\f好"), QStringLiteral("你␌好"), QStringLiteral("你␌好")},
        {QStringLiteral("一\r\n二\n三"), QStringLiteral("一↵二↵三"), QStringLiteral("一\r\n二\n三")},
        {QStringLiteral("a\tb\u007F\u0085"), QStringLiteral("a␉b␡·"), QStringLiteral("a␉b␡·")},
        {lone, QStringLiteral("ab\uFFFD"), QStringLiteral("ab\uFFFD")},
        {QStringLiteral("=1+2，你好"), QStringLiteral("=1+2，你好"), QStringLiteral("'=1+2，你好")},
        {QStringLiteral("+1"), QStringLiteral("+1"), QStringLiteral("'+1")},
        {QStringLiteral("-2"), QStringLiteral("-2"), QStringLiteral("'-2")},
        {QStringLiteral("@SUM"), QStringLiteral("@SUM"), QStringLiteral("'@SUM")},
        {QStringLiteral("\r\n=1"), QStringLiteral("↵=1"), QStringLiteral("'\r\n=1")},
        {QStringLiteral("<&\"'>"), QStringLiteral("<&\"'>"), QStringLiteral("<&\"'>")},
    };
    session::SessionRecord record;
    const QByteArray frame = QByteArray::fromHex("FD000501014101 42");
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const session::Micros at = session::Micros(i) * 100'000;
        record.sent(frame, at, 1'766'000'000'000 + at / 1000, at + 4'000, cases[i].label);
        record.replied(0x41, at + 5'000);
    }
    ui::TimelineWindow window(record, [] { return session::Micros(2'000'000); });
    window.resize(1200, 900);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.refresh();
    for (qsizetype i = 0; i < cases.size(); ++i)
        QCOMPARE(window.model()->cell(i, ui::TimelineTableModel::Text), cases[i].shown);

    QTemporaryDir out;
    const QString svg = out.filePath(QStringLiteral("t.svg"));
    QVERIFY(window.exportImage(svg));
    QFile svgFile(svg);
    QVERIFY(svgFile.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&svgFile);
    QString texts;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::Characters)
            texts += xml.text();
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    texts.remove(u'\n'); // the writer puts each run of one font in an element of its own
    for (const QString& shown : {QStringLiteral("A␁B"), QStringLiteral("你␌好"), QStringLiteral("一↵二↵三")})
        QVERIFY2(texts.contains(shown), qPrintable(shown));

    const QString csv = out.filePath(QStringLiteral("t.csv"));
    QVERIFY(window.exportTable(csv));
    QFile csvFile(csv);
    QVERIFY(csvFile.open(QIODevice::ReadOnly));
    const QList<QStringList> rows = csvRecords(QString::fromUtf8(csvFile.readAll()));
    QCOMPARE(rows.size(), 1 + cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i)
        QCOMPARE(rows[i + 1].last(), cases[i].csv);

    // Ctrl+C: one line a row, as the table shows them.
    window.table()->setFocus();
    window.table()->selectAll();
    QApplication::clipboard()->clear();
    QTest::keySequence(window.table(), QKeySequence::Copy);
    QTRY_VERIFY(!QApplication::clipboard()->text().isEmpty()); // made between events
    const QStringList lines = QApplication::clipboard()->text().split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1 + cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        QVERIFY2(lines[i + 1].endsWith(u'\t' + cases[i].shown), qPrintable(lines[i + 1]));
        QCOMPARE(lines[i + 1].count(u'\t'), ui::TimelineTableModel::ColumnCount - 1);
    }
}

void TimelineTest::followingKeepsTheNewestFrameInViewAfterAnyIdleTime()
{
    // A few frames, then the line quiet for 15 s (the default span is some thirteen seconds).
    session::SessionRecord record;
    fill(record, 3);
    session::Micros now = 300'000;
    ui::TimelineWindow window(record, [&now] { return now; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ui::TimelinePlot* plot = window.plot();
    for (const session::Micros idle :
         {session::Micros(0), session::Micros(15'000'000), session::Micros(3'600'000'000)}) {
        now = 300'000 + idle;
        window.refresh();
        QVERIFY(plot->following());
        const session::Micros right =
            plot->leftTime() + session::Micros(plot->width() * plot->microsPerPixel());
        const session::Frame newest = record.frame(2);
        QVERIFY2(plot->leftTime() <= newest.sent && newest.end->at < right,
                 qPrintable(QStringLiteral("idle %1 s").arg(idle / 1'000'000)));
    }
}

void TimelineTest::speechCutShortAndAPauseHaveTheirBarsAndCells()
{
    session::SessionRecord record;
    const auto send = [&](const char* hex, session::Micros at) {
        record.sent(QByteArray::fromHex(hex), at, 1'766'000'000'000 + at / 1000, at + 4'000);
        record.replied(0x41, at + 5'000);
    };
    send("FD00060101C4E3BAC3", 0); // 你好, spoken
    send("FD000103", 2'000'000);   // paused 2 s after its 41
    send("FD000104", 3'000'000);   // resumed a second later
    send("FD000102", 9'000'000);   // stopped: cut short
    ui::TimelineWindow window(record, [] { return session::Micros(10'000'000); });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.refresh();
    ui::TimelineTableModel* model = window.model();
    QCOMPARE(model->cell(0, ui::TimelineTableModel::Command), QStringLiteral("合成"));
    QCOMPARE(model->cell(0, ui::TimelineTableModel::SpeechEnded), QStringLiteral("停止"));
    // From the 41 (5 ms) to the stop's 41 (9.005 s), less the second paused.
    QCOMPARE(model->cell(0, ui::TimelineTableModel::SpokenSeconds), QStringLiteral("8.00"));
    QCOMPARE(model->cell(1, ui::TimelineTableModel::Command), QStringLiteral("暂停"));
    QVERIFY(window.plot()
                ->hoverText(QPoint(10, ui::TimelinePlot::kAxisHeight + 3))
                .contains(QStringLiteral("播音被打断：停止")));
    QVERIFY(window.plot()
                ->hoverText(QPoint(10, ui::TimelinePlot::kAxisHeight + ui::TimelinePlot::kRowHeight + 3))
                .contains(QStringLiteral("暂停 1.00 秒")));
    QVERIFY(model->csv().contains(",合成,9,"));
}

void TimelineTest::theNextProblemFrameIsFoundWithoutScrolling()
{
    session::SessionRecord record;
    fill(record, 5);
    const session::Micros at = 600'000;
    record.sent(QByteArray::fromHex("FD00019A"), at, 1'766'000'000'600, at + 4'000); // refused
    record.replied(0x45, at + 5'000);
    record.sent(QByteArray::fromHex("FD000102"), 700'000, 1'766'000'000'700, 704'000); // unanswered
    record.expire(3'000'000);
    ui::TimelineWindow window(record, [] { return session::Micros(3'000'000); });
    window.refresh();
    QVERIFY(window.showNextProblem());
    QCOMPARE(window.table()->currentIndex().row(), 5);
    QCOMPARE(window.model()->cell(5, ui::TimelineTableModel::Command), QStringLiteral("0x9A"));
    QCOMPARE(window.model()->cell(5, ui::TimelineTableModel::Text), QStringLiteral("0x9A"));
    QVERIFY(window.showNextProblem());
    QCOMPARE(window.table()->currentIndex().row(), 6);
    QVERIFY(window.showNextProblem()); // from the first again
    QCOMPARE(window.table()->currentIndex().row(), 5);
    QVERIFY(!window.plot()->following());
}

void TimelineTest::aFrameWrittenBehindALongOneWaitsForTheLine()
{
    // 4096 bytes take 4.27 s at 9600 baud; a stop written a moment later crosses the line after
    // them, and its answer comes then: it is neither unanswered nor given to another frame.
    ChipWindow w;
    w.chip.setTimeScale(1.0);
    w.form.findChild<QPlainTextEdit*>(QStringLiteral("Text3"))->setPlainText(QString(4091, u'a'));
    w.controller->Command6_Click();
    w.controller->Command7_Click();
    const session::SessionRecord& record = w.controller->session().record();
    QVERIFY(QTest::qWaitFor([&] { return record.size() == 2 && record.frame(1).answer; }, kBoundMs));
    const session::Frame text = record.frame(0);
    const session::Frame stop = record.frame(1);
    QCOMPARE(text.bytes, 4096u);
    QCOMPARE(*stop.wireEnd, *text.wireEnd + session::lineMicros(4, 9600));
    QCOMPARE(stop.verdict, session::Verdict::Accepted);
    QCOMPARE(text.verdict, session::Verdict::Accepted);
    QVERIFY(*text.acceptMicros() >= 0);
    QCOMPARE(stop.answer->code, std::uint8_t(0x41));
}

void TimelineTest::theWireEndFollowsTheChipsTimeScale()
{
    // The virtual chip at 1000 times real time takes 4096 bytes at 9600 baud in 4.3 ms, not 4.27 s:
    // the estimate that waited the real line's time put the chip's 41 seconds before the wire end.
    ChipWindow w(1000.0);
    w.form.findChild<QPlainTextEdit*>(QStringLiteral("Text3"))->setPlainText(QString(4091, u'a'));
    w.controller->Command6_Click();
    const session::SessionRecord& record = w.controller->session().record();
    QVERIFY(QTest::qWaitFor([&] { return record.size() == 1 && record.frame(0).answer; }, kBoundMs));
    const session::Frame f = record.frame(0);
    QCOMPARE(f.bytes, 4096u);
    QCOMPARE(*f.wireEnd - f.sent, session::lineMicros(4096, 9600) / 1000);
    QVERIFY2(*f.acceptMicros() >= 0, qPrintable(QString::number(*f.acceptMicros())));
}

void TimelineTest::theBytesAndTheWholeTextAreInTheTableAndTheCsv()
{
    // A text of 20 characters in GBK (45 bytes with the header) and one in Big5 typed by hand:
    // the table cuts the bytes and the text, the CSV holds both whole, as the work log has them.
    ChipWindow w;
    const QString text = QStringLiteral("一二三四五六七八九十甲乙丙丁戊己庚辛壬癸");
    w.form.findChild<QPlainTextEdit*>(QStringLiteral("Text3"))->setPlainText(text);
    w.controller->Command6_Click();
    QVERIFY(QTest::qWaitFor([&] { return w.log().contains(QStringLiteral("41  接收成功")); }, kBoundMs));
    w.form.showTimeline();
    ui::TimelineWindow* timeline = w.form.timelineWindow();
    timeline->refresh();
    ui::TimelineTableModel* model = timeline->model();
    QCOMPARE(model->rowCount(), 1);
    // The bytes as the work log's record has them ("----> FD 00 2A 01 00 …").
    QString logged;
    for (const QString& line : w.log().split(QStringLiteral("\r\n")))
        if (line.startsWith(QStringLiteral("----> ")))
            logged = line.mid(6).trimmed();
    QCOMPARE(logged.split(u' ').size(), 45);
    const QString shown = model->cell(0, ui::TimelineTableModel::FrameBytes);
    QCOMPARE(shown, logged.left(16 * 3 - 1) + QStringLiteral(" …"));
    QCOMPARE(model->cell(0, ui::TimelineTableModel::Text), text.left(session::kLabelUnits));
    const QList<QStringList> rows = csvRecords(QString::fromUtf8(model->csv().mid(3)));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[1][ui::TimelineTableModel::FrameBytes], logged);
    QCOMPARE(rows[1][ui::TimelineTableModel::Text], text);
}

void TimelineTest::aRowLeadsToItsRecordAndTheRecordBackToItsRow()
{
    ChipWindow w;
    w.controller->Command7_Click();
    QVERIFY(QTest::qWaitFor([&] { return w.log().count(QStringLiteral("41  接收成功")) == 1; }, kBoundMs));
    w.controller->Command28_Click();
    QVERIFY(QTest::qWaitFor([&] { return w.log().count(QStringLiteral("4F  芯片空闲")) >= 2; }, kBoundMs));
    w.controller->Command7_Click();
    QVERIFY(QTest::qWaitFor([&] { return w.log().count(QStringLiteral("41  接收成功")) == 3; }, kBoundMs));
    w.form.showTimeline();
    ui::TimelineWindow* timeline = w.form.timelineWindow();
    timeline->refresh();
    QTableView* table = timeline->table();
    QCOMPARE(table->model()->rowCount(), 3);
    auto* log = w.form.findChild<ui::LogView*>(QStringLiteral("Text4"));
    QVERIFY(log);
    // The lines of each frame's record in the log.
    const QStringList lines = w.log().split(QStringLiteral("\r\n"));
    QList<qint64> records;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(QStringLiteral("发出一帧")))
            records << i;
    QCOMPARE(records.size(), 3);

    // Enter on the second row: the query's record, both its lines, selected and in sight.
    table->setFocus();
    table->setCurrentIndex(table->model()->index(1, 0));
    QTest::keyClick(table, Qt::Key_Return);
    QCOMPARE(log->anchor(), (ui::LogView::Position{records[1], 0}));
    QCOMPARE(log->caret().line, records[1] + 1);
    QCOMPARE(log->selectedText(), lines[records[1]] + u'\n' + lines[records[1] + 1]);
    QVERIFY(log->topLine() <= records[1] && records[1] + 1 <= log->lastShownLine());
    // A double click on the first.
    QVERIFY(QTest::qWaitForWindowExposed(timeline));
    const QRect first = table->visualRect(table->model()->index(0, 2));
    QSignalSpy spy(timeline, &ui::TimelineWindow::recordRequested);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, first.center());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(log->anchor(), (ui::LogView::Position{records[0], 0}));

    // The way back, from a reply of the last frame: its row is chosen in the timeline.
    log->setSelection({records[2] + 2, 0}, {records[2] + 2, 0});
    QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(5, 5), log->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(log, &menuEvent);
    auto* menu = log->findChild<QMenu*>(QStringLiteral("logContextMenu"));
    QVERIFY(menu);
    QAction* back = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("在时间线中显示"))
            back = action;
    QVERIFY(back);
    back->trigger();
    menu->close();
    QCOMPARE(table->currentIndex().row(), 2);
    QVERIFY(table->selectionModel()->isRowSelected(2, {}));
    QVERIFY(!timeline->plot()->following());

    // Above the first frame's record there is no frame to show.
    log->setSelection({0, 0}, {0, 0});
    if (records[0] > 0) {
        QApplication::sendEvent(log, &menuEvent);
        const QList<QMenu*> menus = log->findChildren<QMenu*>(QStringLiteral("logContextMenu"));
        QMenu* latest = menus.last();
        for (QAction* action : latest->actions())
            QVERIFY(action->text() != QStringLiteral("在时间线中显示"));
        latest->close();
    }
}

void TimelineTest::aCopyOfManyRowsIsWholeAndACopyAgainReplacesIt()
{
    // 20 000 rows are made in many slices into a text given its room from the first rows; a
    // Ctrl+C of ten of them then replaces them on the clipboard.
    session::SessionRecord record;
    fill(record, 20'000);
    ui::TimelineWindow window(record, [] { return session::Micros(3'000'000'000); });
    window.refresh();
    QApplication::clipboard()->clear();
    const auto copied = [] { return QApplication::clipboard()->text().split(u'\n', Qt::SkipEmptyParts); };
    window.table()->selectAll();
    QTest::keySequence(window.table(), QKeySequence::Copy);
    QTRY_VERIFY_WITH_TIMEOUT(!window.copying() && !copied().isEmpty(), kBoundMs);
    QStringList lines = copied();
    QCOMPARE(lines.size(), 1 + 20'000);
    for (int row = 0; row < 20'000; ++row)
        QVERIFY2(lines[row + 1].startsWith(QString::number(row + 1) + u'\t'), qPrintable(lines[row + 1]));

    window.table()->clearSelection();
    window.table()->selectionModel()->select(
        QItemSelection(window.model()->index(100, 0),
                       window.model()->index(109, window.model()->columnCount() - 1)),
        QItemSelectionModel::Select);
    QTest::keySequence(window.table(), QKeySequence::Copy);
    QTRY_VERIFY_WITH_TIMEOUT(copied().size() == 11, kBoundMs);
    lines = copied();
    QVERIFY2(lines[1].startsWith(QStringLiteral("101\t")) && lines[10].startsWith(QStringLiteral("110\t")),
             qPrintable(lines.join(u'\n')));
}

QTEST_MAIN(TimelineTest)
#include "timeline_test.moc"
