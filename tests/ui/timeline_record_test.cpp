// 打开记录…: a LOG.txt written here, of two blocks, opened in the timeline as a session (its last
// block first, the other through 块); a double-click on a row shows that frame's lines of the
// file; a FIFO chosen by mistake is refused at once.

#include "log/recorded_session.h"
#include "support/time_bounds.h"
#include "text/gbk.h"
#include "ui/timeline_plot.h"
#include "ui/timeline_table_model.h"
#include "ui/timeline_window.h"

#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

constexpr int kBoundMs = 10000 * testing_support::kSlowdown;

// Block 2's lines: a synthesis accepted and spoken for 2.5 s, a status query, a refused frame,
// a record whose byte line is damaged, a frame never answered.
const QStringList kBlock2{
    QStringLiteral("导出数据"),
    QStringLiteral("[2026-12-31 10:00:00.000] 发出一帧，字节数 9"),
    QStringLiteral("----> FD 00 06 01 01 C4 E3 BA C3 "),
    QStringLiteral("[2026-12-31 10:00:00.020] <---- 返回：41  接收成功"),
    QStringLiteral("[2026-12-31 10:00:02.520] <---- 返回：4F  芯片空闲"),
    QStringLiteral("[2026-12-31 10:00:03.000] 发出一帧，字节数 4"),
    QStringLiteral("----> FD 00 01 21 "),
    QStringLiteral("[2026-12-31 10:00:03.010] <---- 返回：41  接收成功"),
    QStringLiteral("[2026-12-31 10:00:03.011] <---- 返回：4F  芯片空闲"),
    QStringLiteral("[2026-12-31 10:00:04.000] 发出一帧，字节数 4"),
    QStringLiteral("----> FD 00 01 77 "),
    QStringLiteral("[2026-12-31 10:00:04.005] <---- 返回：45  接收失败"),
    QStringLiteral("[2026-12-31 10:00:05.000] 发出一帧，字节数 4"),
    QStringLiteral("----> FD 00 01 "),
    QStringLiteral("[2026-12-31 10:00:06.000] 发出一帧，字节数 4"),
    QStringLiteral("----> FD 00 01 02 "),
};

QString writeLog(const QTemporaryDir& dir)
{
    const QStringList block1{QStringLiteral("导出数据"),
                             QStringLiteral("[2026-12-31 09:00:00.000] 发出一帧，字节数 4"),
                             QStringLiteral("----> FD 00 01 02 "),
                             QStringLiteral("[2026-12-31 09:00:00.010] <---- 返回：41  接收成功"), QString()};
    const QString path = dir.filePath(QStringLiteral("LOG.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(text::toGbk((block1 + kBlock2).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    return path;
}

ui::TimelineWindow* opened(ui::TimelineWindow& from, const QString& path, int block = 0)
{
    QSignalSpy spy(&from, &ui::TimelineWindow::recordOpened);
    from.openRecord(path, block);
    if (!QTest::qWaitFor([&] { return !spy.isEmpty(); }, kBoundMs))
        return nullptr;
    return spy.first().first().value<ui::TimelineWindow*>();
}

} // namespace

class TimelineRecordTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aBlockOfALogIsShownAsASessionAndARowAsItsLines();
    void aFifoIsRefusedAtOnce();
    void aRecordWithoutTimesShowsNoTimeInsteadOfTheEpoch();
};

void TimelineRecordTest::aBlockOfALogIsShownAsASessionAndARowAsItsLines()
{
    QTemporaryDir dir;
    const QString path = writeLog(dir);
    QVERIFY(!path.isEmpty());
    const session::SessionRecord live;
    ui::TimelineWindow window(live, [] { return session::Micros(0); });

    ui::TimelineWindow* record = opened(window, path);
    QVERIFY(record);
    const QPointer<ui::TimelineWindow> shown(record);
    QVERIFY(record->windowTitle().contains(QStringLiteral("第 2 块，共 2 块")));
    const session::SessionRecord& r = record->opened()->record;
    QCOMPARE(r.size(), qsizetype(4));
    QCOMPARE(record->model()->rowCount(), 4);
    const session::Verdict verdicts[] = {session::Verdict::Accepted, session::Verdict::Accepted,
                                         session::Verdict::Refused, session::Verdict::Unanswered};
    for (qsizetype i = 0; i < 4; ++i)
        QCOMPARE(r.frame(i).verdict, verdicts[i]);
    QCOMPARE(r.frame(0).acceptMicros(), session::Micros(20'000));
    QCOMPARE(r.frame(0).spokenMicros(), session::Micros(2'500'000));
    QCOMPARE(r.frame(0).label, QStringLiteral("你好"));
    const auto* note = record->findChild<QLabel*>(QStringLiteral("timelineRecordNote"));
    QVERIFY(note && note->text().contains(QStringLiteral("1 条记录不完整")));

    // A double-click on the first row shows its record's four lines as the file has them.
    QTableView* table = record->table();
    record->show();
    QVERIFY(QTest::qWaitForWindowExposed(record));
    const QRect cell = table->visualRect(record->model()->index(0, 0));
    // A double-click is a press and a release, then a second press that comes as the double click.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QVERIFY(QTest::qWaitFor([&] { return record->recordLinesView() != nullptr; }, kBoundMs));
    QCOMPARE(record->recordLinesView()->toPlainText(), kBlock2.mid(1, 4).join(u'\n'));
    record->showRecordLines(2);
    QCOMPARE(record->recordLinesView()->toPlainText(), kBlock2.mid(9, 3).join(u'\n'));

    // 块 opens the other block in a window of its own.
    QSignalSpy spy(record, &ui::TimelineWindow::recordOpened);
    auto* block = record->findChild<QSpinBox*>(QStringLiteral("timelineBlock"));
    QVERIFY(block && block->isEnabled());
    block->setValue(1);
    QVERIFY(QTest::qWaitFor([&] { return !spy.isEmpty(); }, kBoundMs));
    auto* first = spy.first().first().value<ui::TimelineWindow*>();
    QVERIFY(first->windowTitle().contains(QStringLiteral("第 1 块，共 2 块")));
    QCOMPARE(first->opened()->record.size(), qsizetype(1));
    QCOMPARE(first->opened()->record.frame(0).verdict, session::Verdict::Accepted);
    // The window of the block left goes.
    QVERIFY(QTest::qWaitFor([&] { return shown.isNull(); }, kBoundMs));
    delete first;
}

void TimelineRecordTest::aFifoIsRefusedAtOnce()
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("LOG.txt"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const session::SessionRecord live;
    ui::TimelineWindow window(live, [] { return session::Micros(0); });
    window.openRecord(fifo);
    QVERIFY(QTest::qWaitFor(
        [&] {
            const auto* box = window.findChild<QMessageBox*>();
            return box && box->text().contains(QStringLiteral("不是普通文件"));
        },
        kBoundMs));
    QVERIFY(!window.opening());
}

// A LOG.txt written with 显示时间 off has no time for its records: their send time is said to
// be unknown, in the table, the tooltip and the time axis, never a date of 1970.
void TimelineRecordTest::aRecordWithoutTimesShowsNoTimeInsteadOfTheEpoch()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("LOG.txt"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QStringList lines{QStringLiteral("导出数据"),
                                QStringLiteral("发出一帧，字节数 4"),
                                QStringLiteral("----> FD 00 01 21 "),
                                QStringLiteral("<---- 返回：41  接收成功"),
                                QStringLiteral("<---- 返回：4F  芯片空闲"),
                                QStringLiteral("发出一帧，字节数 4"),
                                QStringLiteral("----> FD 00 01 02 ")};
        file.write(text::toGbk(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    }
    const session::SessionRecord live;
    ui::TimelineWindow window(live, [] { return session::Micros(0); });
    ui::TimelineWindow* record = opened(window, path);
    QVERIFY(record);
    QVERIFY(record->opened()->untimed);
    QCOMPARE(record->model()->rowCount(), 2);
    for (int row = 0; row < 2; ++row)
        QCOMPARE(record->model()->cell(row, ui::TimelineTableModel::Sent), QStringLiteral("无时间"));
    record->resize(900, 500);
    record->show();
    QVERIFY(QTest::qWaitForWindowExposed(record));
    const QString hover = record->plot()->hoverText(
        QPoint(20, ui::TimelinePlot::kAxisHeight + ui::TimelinePlot::kRowHeight / 2));
    QVERIFY2(hover.contains(QStringLiteral("发送：无时间")), qPrintable(hover));
    QVERIFY2(!hover.contains(QStringLiteral("1970")), qPrintable(hover));
    QVERIFY2(hover.contains(QStringLiteral("应答 41")), qPrintable(hover));
    delete record;
}

QTEST_MAIN(TimelineRecordTest)
#include "timeline_record_test.moc"
