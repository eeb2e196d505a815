#include "ui/timeline_window.h"

#include "files/save_target.h"
#include "log/recorded_session.h"
#include "ui/file_dialog.h"
#include "ui/screen_fit.h"
#include "ui/timeline_plot.h"
#include "ui/timeline_table_model.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QSplitter>
#include <QSvgGenerator>
#include <QTableView>
#include <QThreadPool>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace ui {

namespace {

// Gives a text's memory back beside the window: the rows of a million frames are hundreds of
// megabytes, which take tens of milliseconds to unmap. The application's end waits for Qt's
// global pool, so none is left behind.
void releaseBeside(QString&& text)
{
    if (text.isEmpty())
        return;
    QThreadPool::globalInstance()->start([text = std::move(text)]() mutable { text = QString(); });
}

constexpr int kTickMs = 250;

// All or nothing: QSaveFile writes to a temporary file that takes the name only at commit, so a
// failure leaves whatever was at the path as it was. It touches no widget, which lets the export
// jobs call it from the worker.
bool writeWhole(const QString& path, const QByteArray& bytes, QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    // Asked before anything is opened; a text that is not empty is the reason for refusing, and it
    // goes to the caller unchanged.
    if (const QString refusal = core::replaceRefusal(path); !refusal.isEmpty())
        return fail(refusal);
    // Unbuffered: a write the disk refuses fails where it is made. A buffered one fails in the
    // commit's flush, which QSaveFile::commit does not report: an empty file would take the
    // name, the export told as done.
    QSaveFile file(path);
    // The three steps run in order and the first failure stops the rest. A short write counts as a
    // failure too, and without a commit the temporary file is dropped when file goes out of scope.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes) != bytes.size() ||
        !file.commit())
        return fail(file.errorString());
    return true;
}

} // namespace

TimelineWindow::TimelineWindow(const session::SessionRecord& record, std::function<session::Micros()> now,
                               QWidget* parent)
    : QWidget(parent, Qt::Window), m_record(record)
{
    setObjectName(QStringLiteral("timelineWindow"));
    setWindowTitle(tr("会话时间线"));
    m_plot = new TimelinePlot(record, std::move(now), this);
    m_plot->setObjectName(QStringLiteral("timelinePlot"));
    m_model = new TimelineTableModel(record, this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("timelineTable"));
    m_table->setAccessibleName(tr("帧表"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    // Fixed row heights: the view never measures 10⁵ rows.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setColumnWidth(
        TimelineTableModel::Sent,
        m_table->fontMetrics().horizontalAdvance(QStringLiteral("2026-12-24 21:08:55.123")) + 12);
    // The view copies only its current cell on Ctrl+C; the whole rows chosen are copied instead.
    // Enter on a row, like a double click, asks for its record in the work log.
    m_table->installEventFilter(this);
    connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            Q_EMIT recordRequested(index.row());
    });
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid() && m_table->hasFocus())
                    m_plot->showFrame(current.row());
            });

    m_follow = new QCheckBox(tr("跟随"), this);
    m_follow->setObjectName(QStringLiteral("timelineFollow"));
    m_follow->setChecked(true);
    connect(m_follow, &QCheckBox::toggled, m_plot, &TimelinePlot::setFollowing);
    connect(m_plot, &TimelinePlot::followingChanged, m_follow, &QCheckBox::setChecked);
    // Refused and unanswered frames are what a session is searched for: one button finds them.
    m_nextProblem = new QPushButton(tr("下一个异常帧(&N)"), this);
    m_nextProblem->setObjectName(QStringLiteral("timelineNextProblem"));
    m_nextProblem->setToolTip(tr("选中下一个接收失败或无应答的帧"));
    connect(m_nextProblem, &QPushButton::clicked, this, [this] {
        if (!showNextProblem())
            m_nextProblem->setToolTip(tr("没有接收失败或无应答的帧"));
    });
    m_exportImage = new QPushButton(tr("导出图片…"), this);
    m_exportImage->setObjectName(QStringLiteral("timelineExportImage"));
    m_exportTable = new QPushButton(tr("导出表格…"), this);
    m_exportTable->setObjectName(QStringLiteral("timelineExportTable"));
    connect(m_exportImage, &QPushButton::clicked, this, &TimelineWindow::chooseImageFile);
    connect(m_exportTable, &QPushButton::clicked, this, &TimelineWindow::chooseTableFile);
    m_openRecord = new QPushButton(tr("打开记录…"), this);
    m_openRecord->setObjectName(QStringLiteral("timelineOpenRecord"));
    m_openRecord->setToolTip(tr("在新窗口中显示 LOG.txt 的一块：记录下或监听到的会话"));
    connect(m_openRecord, &QPushButton::clicked, this, &TimelineWindow::chooseRecordFile);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(m_plot);
    splitter->addWidget(m_table);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    m_buttons = new QHBoxLayout;
    m_buttons->addWidget(m_follow);
    m_buttons->addWidget(m_nextProblem);
    m_buttons->addStretch(1);
    m_buttons->addWidget(m_openRecord);
    m_buttons->addWidget(m_exportImage);
    m_buttons->addWidget(m_exportTable);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(m_buttons);
    resize(1200, 520);
    splitter->setSizes({560, 640});

    m_refresh.setSingleShot(true);
    m_refresh.setInterval(kRefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &TimelineWindow::refresh);
    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, &TimelineWindow::refresh);
    m_copyTimer.setInterval(0);
    connect(&m_copyTimer, &QTimer::timeout, this, &TimelineWindow::copySlice);
}

TimelineWindow::TimelineWindow(std::shared_ptr<const core::RecordedSession> opened, const QString& path,
                               QWidget* parent)
    : TimelineWindow(
          opened->record, [end = opened->endMicros] { return end; }, parent)
{
    m_opened = std::move(opened);
    m_openedPath = path;
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("timelineRecordWindow"));
    setWindowTitle(tr("会话时间线 — %1（第 %2 块，共 %3 块）")
                       .arg(QFileInfo(path).fileName())
                       .arg(m_opened->block)
                       .arg(m_opened->blocks));
    m_follow->setChecked(false);
    m_follow->setEnabled(false); // a record does not grow
    m_block = new QSpinBox(this);
    m_block->setObjectName(QStringLiteral("timelineBlock"));
    m_block->setPrefix(tr("块 "));
    m_block->setAccessibleName(tr("记录的块"));
    m_block->setRange(1, m_opened->blocks);
    m_block->setValue(m_opened->block);
    m_block->setKeyboardTracking(false);
    m_block->setEnabled(m_opened->blocks > 1);
    connect(m_block, &QSpinBox::valueChanged, this, [this](int block) {
        if (block == m_opened->block || opening())
            return;
        m_closeWhenOpened = true;
        openRecord(m_openedPath, block);
    });
    m_buttons->insertWidget(2, m_block);
    // What the window leaves out or could not know is said beside its buttons.
    QStringList notes;
    if (m_opened->untimed)
        notes << tr("有的记录没有时间（显示时间未勾选），按顺序排列");
    if (m_opened->damaged > 0)
        notes << tr("%1 条记录不完整，未显示").arg(m_opened->damaged);
    if (m_opened->full)
        notes << tr("文件太大，只显示了前面的部分");
    if (!notes.isEmpty()) {
        auto* note = new QLabel(notes.join(tr("；")), this);
        note->setObjectName(QStringLiteral("timelineRecordNote"));
        m_buttons->insertWidget(3, note);
    }
    m_table->setToolTip(tr("双击一行，显示这一帧在文件中的记录"));
    connect(m_table, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { showRecordLines(index.row()); });
    refresh();
    m_plot->showFrame(0);
}

void TimelineWindow::chooseRecordFile()
{
    QFileDialog* dialog = newOpenDialog(this, tr("打开记录"), tr("记录 (*.txt);;所有文件 (*)"));
    fitToScreen(dialog, this);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) { openRecord(path); });
    dialog->open();
}

void TimelineWindow::openRecord(const QString& path, int block)
{
    if (opening())
        return;
    m_openRecord->setEnabled(false);
    // A large file takes a moment to read: never on the window's thread.
    m_opener.start(
        this,
        [path, block] {
            RecordRead result;
            std::optional<core::RecordedSession> read = core::readRecordedSession(path, block, &result.error);
            if (read)
                result.opened = std::make_shared<const core::RecordedSession>(std::move(*read));
            return result;
        },
        [this, path](const RecordRead& read) { recordRead(path, read); });
}

void TimelineWindow::recordRead(const QString& path, const RecordRead& read)
{
    m_opener.join();
    m_openRecord->setEnabled(true);
    std::shared_ptr<const core::RecordedSession> opened = read.opened;
    const QString& error = read.error;
    if (!opened) {
        m_closeWhenOpened = false;
        if (m_block)
            m_block->setValue(m_opened->block);
        tellFailure(tr("记录 %1 未能打开：%2").arg(path, error));
        return;
    }
    auto* window = new TimelineWindow(std::move(opened), path, parentWidget());
    window->resize(size());
    fitToScreen(window, this);
    window->show();
    Q_EMIT recordOpened(window);
    if (std::exchange(m_closeWhenOpened, false))
        close();
}

void TimelineWindow::showRecordLines(int row)
{
    if (!m_opened || row < 0 || size_t(row) >= m_opened->lines.size())
        return;
    const core::RecordedSession::Lines& lines = m_opened->lines[size_t(row)];
    QString error;
    const std::optional<QString> text = core::recordLines(m_openedPath, lines, &error);
    if (!text) {
        tellFailure(tr("记录 %1 的第 %2–%3 行未能读出：%4")
                        .arg(m_openedPath)
                        .arg(lines.first)
                        .arg(lines.last)
                        .arg(error));
        return;
    }
    auto* view = new QPlainTextEdit(*text, this);
    view->setWindowFlag(Qt::Window);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->setObjectName(QStringLiteral("timelineRecordLines"));
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setWindowTitle(tr("第 %1 帧：%2 的第 %3–%4 行")
                             .arg(row + 1)
                             .arg(QFileInfo(m_openedPath).fileName())
                             .arg(lines.first)
                             .arg(lines.last));
    view->resize(720, 240);
    fitToScreen(view, this);
    view->show();
    m_linesView = view;
}

QPlainTextEdit* TimelineWindow::recordLinesView() const
{
    return m_linesView;
}

bool TimelineWindow::showNextProblem()
{
    refresh();
    const qsizetype count = m_record.size();
    const qsizetype from = m_table->currentIndex().isValid() ? m_table->currentIndex().row() + 1 : 0;
    for (qsizetype step = 0; step < count; ++step) {
        const qsizetype row = (from + step) % count;
        const session::Verdict verdict = m_record.frame(row).verdict;
        if (verdict != session::Verdict::Refused && verdict != session::Verdict::Unanswered)
            continue;
        showFrame(row);
        return true;
    }
    return false;
}

void TimelineWindow::showFrame(qsizetype index)
{
    refresh();
    if (index < 0 || index >= m_model->rowCount())
        return;
    const QModelIndex cell = m_model->index(int(index), 0);
    m_table->setCurrentIndex(cell);
    m_table->selectRow(int(index));
    m_table->scrollTo(cell);
    m_plot->showFrame(index);
}

// The count of clears is compared as well as the size, because a record cleared and filled again
// may already hold as many frames as the table shows, or more.
void TimelineWindow::sessionChanged()
{
    // Rows that are gone are taken away at once; the rest waits for the next refresh.
    if (m_record.clears() != m_clearsSeen || m_record.size() < m_model->rowCount()) {
        refresh();
        return;
    }
    // A running timer is left alone. Restarting it at every change would put the refresh off for
    // as long as changes keep coming; this way changes at 0, 30 and 60 ms share one refresh at
    // about 100 ms.
    if (!m_refresh.isActive())
        m_refresh.start();
}

void TimelineWindow::refresh()
{
    // This refresh takes the waiting changes too, so a pending one would only repeat it.
    m_refresh.stop();
    m_clearsSeen = m_record.clears();
    // The model goes before the scrolling below, which needs the new rows to be in the table.
    m_model->refresh();
    m_plot->refresh();
    if (m_plot->following() && m_model->rowCount() > 0)
        m_table->scrollToBottom();
    // Bars grow with the present only while something is open: a frame waits, or speech runs.
    const bool open = m_record.oldestOpen() < m_record.size() - 1 || m_record.nextDeadline() ||
                      m_record.state() == session::ChipState::Speaking;
    // Starting a running tick begins its interval again, so it fires only when no other refresh
    // came for kTickMs. A hidden window stops ticking, and the next refresh that finds it visible
    // with something still open starts the tick again.
    if (open && isVisible())
        m_tick.start();
    else
        m_tick.stop();
}

TimelineWindow::~TimelineWindow()
{
    // An export that has begun ends whole: its file is never left half made.
    m_export.join();
    m_opener.join();
}

// Draws now, on the calling thread, because the plot is a widget; the job returned holds only
// finished bytes or pixels. The ending of the name alone chooses the format, in upper or lower
// case: "a.SVG" gives SVG, "a.png" or "a" gives PNG.
TimelineWindow::ExportJob TimelineWindow::imageJob(const QString& path) const
{
    // Each side is raised on its own: a plot of 280 by 600 is exported as 320 by 600.
    const QSize size = m_plot->size().expandedTo(QSize(320, 200));
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        // Only the rows in view are drawn: small and quick whatever the session.
        QByteArray bytes;
        {
            // The inner block ends the painter, the generator and the buffer, in that order,
            // before bytes is copied into the job. The generator completes its document only when
            // painting ends.
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QSvgGenerator svg;
            svg.setOutputDevice(&buffer);
            svg.setSize(size);
            svg.setViewBox(QRect(QPoint(0, 0), size));
            svg.setTitle(tr("会话时间线"));
            QPainter painter(&svg);
            m_plot->render(painter, size);
        }
        return [path, bytes](QString* error) { return writeWhole(path, bytes, error); };
    }
    // The pixels of a new QImage are undefined, so the picture relies on render() covering the
    // whole size.
    QImage image(size, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        m_plot->render(painter, size);
    }
    // Capturing the image shares its pixels instead of copying them. The PNG encoding, the slow
    // part, is left to the job.
    return [path, image](QString* error) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG")) {
            if (error)
                *error = QCoreApplication::translate("ui::TimelineWindow", "无法生成 PNG 图片");
            return false;
        }
        return writeWhole(path, bytes, error);
    };
}

// Copying on the calling thread lets the session go on changing its record while the worker reads
// the copy. The shared pointer keeps copies of the job cheap, since std::function may copy what it
// holds.
TimelineWindow::ExportJob TimelineWindow::tableJob(const QString& path) const
{
    // The record as it is now (some 40 bytes a frame to copy); the rows are made from the copy.
    auto copy = std::make_shared<const session::SessionRecord>(m_record);
    return [path, copy](QString* error) {
        // The model only refers to its record; the captured pointer keeps that copy alive until
        // the CSV is made.
        const TimelineTableModel model(*copy);
        return writeWhole(path, model.csv(), error);
    };
}

// Runs both halves on the calling thread, so it returns only when the file is written or has
// failed, and leaves the buttons and m_worker alone.
bool TimelineWindow::exportImage(const QString& path, QString* error) const
{
    return imageJob(path)(error);
}

bool TimelineWindow::exportTable(const QString& path, QString* error) const
{
    return tableJob(path)(error);
}

void TimelineWindow::startExport(const QString& path, bool table)
{
    // The buttons wait while one runs: only a caller of its own finds one running (start joins it).
    ExportJob job = table ? tableJob(path) : imageJob(path);
    m_exportImage->setEnabled(false);
    m_exportTable->setEnabled(false);
    m_export.start(
        this,
        [job = std::move(job)] {
            QString error;
            if (!job(&error) && error.isEmpty())
                error = QCoreApplication::translate("ui::TimelineWindow", "原因不明");
            return error;
        },
        // Told on the window's thread; a window that is going has waited for the job and takes
        // no event any more.
        [this, path, table](const QString& error) { exportEnded(path, table, error); });
}

void TimelineWindow::exportEnded(const QString& path, bool table, const QString& error)
{
    m_export.join();
    m_exportImage->setEnabled(true);
    m_exportTable->setEnabled(true);
    if (!error.isEmpty())
        tellFailure(table ? tr("表格未能保存到 %1：%2").arg(path, error)
                          : tr("图片未能保存到 %1：%2").arg(path, error));
}

void TimelineWindow::chooseImageFile()
{
    // open(), not exec(): the dialog is window-modal without an event loop of its own.
    QFileDialog* dialog = newSaveDialog(this, tr("导出图片"), tr("PNG 图片 (*.png);;SVG 图片 (*.svg)"));
    dialog->setDefaultSuffix(QStringLiteral("png"));
    dialog->selectFile(QStringLiteral("timeline.png"));
    fitToScreen(dialog, this);
    connect(dialog, &QFileDialog::filterSelected, dialog, [dialog](const QString& filter) {
        dialog->setDefaultSuffix(filter.contains(QStringLiteral("*.svg")) ? QStringLiteral("svg")
                                                                          : QStringLiteral("png"));
    });
    connect(dialog, &QFileDialog::fileSelected, this,
            [this](const QString& path) { startExport(path, false); });
    dialog->open();
}

void TimelineWindow::chooseTableFile()
{
    QFileDialog* dialog = newSaveDialog(this, tr("导出表格"), tr("CSV 表格 (*.csv)"));
    dialog->setDefaultSuffix(QStringLiteral("csv"));
    dialog->selectFile(QStringLiteral("timeline.csv"));
    fitToScreen(dialog, this);
    connect(dialog, &QFileDialog::fileSelected, this,
            [this](const QString& path) { startExport(path, true); });
    dialog->open();
}

// open() returns at once, so exportEnded() is not held up while the message is on screen; the box
// deletes itself when closed.
void TimelineWindow::tellFailure(const QString& message)
{
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), message, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

bool TimelineWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_table && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy)) {
            copySelection();
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            m_table->currentIndex().isValid()) {
            Q_EMIT recordRequested(m_table->currentIndex().row());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TimelineWindow::copySelection()
{
    // The rows as ranges, in order: a selection of every row is one range, however many rows. A
    // Ctrl+C while a copy is being made starts it again with the selection as it is now.
    std::vector<std::pair<qsizetype, qsizetype>> ranges;
    for (const QItemSelectionRange& range : m_table->selectionModel()->selection()) {
        if (range.left() == 0 && range.right() == m_model->columnCount() - 1)
            ranges.emplace_back(range.top(), range.bottom());
    }
    std::sort(ranges.begin(), ranges.end());
    qsizetype rows = 0;
    for (const auto& [top, bottom] : ranges)
        rows += bottom - top + 1;
    releaseBeside(std::move(m_copy.text));
    m_copy = Copy{std::move(ranges),
                  0,
                  0,
                  m_record.clears(),
                  TimelineTableModel::csvHeader().join(u'\t') + u'\n',
                  rows};
    copySlice();
}

void TimelineWindow::reserveCopy()
{
    // Room for every chosen row, from what the first rows took, with a tenth to spare: a text
    // that grows by doubling copies itself, tens of megabytes at a time for a million rows, in
    // one step between events. Room reserved and not yet written costs no memory.
    const double perRow = double(m_copy.text.size()) / double(m_copy.made);
    const double rows = double(std::min(m_copy.rows, m_record.size()));
    constexpr double kMostRoom = double(qsizetype(1) << 30); // characters; beyond it the text grows
    m_copy.text.reserve(qsizetype(std::min(perRow * rows * 1.1, kMostRoom)));
}

void TimelineWindow::copySlice()
{
    // Rows for at most 4 ms, then the events that came meanwhile.
    constexpr qint64 kSliceNs = 4'000'000;
    constexpr qsizetype kSampleRows = 256; // whose length tells the room the text needs
    QElapsedTimer slice;
    slice.start();
    if (m_copy.clears == m_record.clears()) {
        for (; m_copy.range < m_copy.ranges.size(); ++m_copy.range) {
            const auto [top, bottom] = m_copy.ranges[m_copy.range];
            // Overlapping ranges give a row once.
            m_copy.row = std::max(m_copy.row, top);
            for (; m_copy.row <= bottom && m_copy.row < m_record.size(); ++m_copy.row) {
                m_copy.text += m_model->cells(m_copy.row).join(u'\t') + u'\n';
                if (++m_copy.made == kSampleRows)
                    reserveCopy();
                if ((m_copy.row & 63) == 63 && slice.nsecsElapsed() >= kSliceNs) {
                    ++m_copy.row;
                    m_copyTimer.start();
                    return;
                }
            }
        }
    }
    m_copyTimer.stop();
    QString text = std::exchange(m_copy.text, QString());
    // A record cleared meanwhile has none of the rows any more: nothing is copied.
    if (m_copy.clears == m_record.clears())
        putOnClipboard(std::move(text));
    else
        releaseBeside(std::move(text));
    m_copy = Copy{};
}

void TimelineWindow::putOnClipboard(QString text)
{
    // The rows this window put on the clipboard before are held past their replacement, so that
    // the clipboard letting go of them frees nothing on this thread.
    QString before = m_onClipboard ? m_onClipboard->text() : QString();
    auto* data = new QMimeData;
    data->setText(text);
    QApplication::clipboard()->setMimeData(data);
    m_onClipboard = data;
    releaseBeside(std::move(before));
}

} // namespace ui
