#pragma once
// 会话时间线: the session record drawn on a time axis (timeline_plot.h) beside a table of the
// same frames (timeline_table_model.h), following the session live. 导出图片… saves the plot as
// shown, as PNG or SVG; 导出表格… the whole table as CSV in UTF-8. The record changes often in a
// fast session: the window takes the changes at most every kRefreshMs, never per frame.
//
// 打开记录… shows a block of a LOG.txt (log/recorded_session.h) in a window of its own, as a
// live session is shown: a session recorded by the console or listened to by tqx-say --listen,
// seen after the fact. Its 块 box chooses another block of the file; a double-click on a row
// shows that frame's lines of the file.

#include "session/session_record.h"
#include "ui/background_job.h"

#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QCheckBox;
class QHBoxLayout;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableView;

namespace core {
struct RecordedSession;
}

namespace ui {

class TimelinePlot;
class TimelineTableModel;

class TimelineWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 100;

    TimelineWindow(const session::SessionRecord& record, std::function<session::Micros()> now,
                   QWidget* parent = nullptr);
    // The window of block `opened->block` of the LOG.txt at `path`; it is deleted when closed.
    TimelineWindow(std::shared_ptr<const core::RecordedSession> opened, const QString& path,
                   QWidget* parent = nullptr);
    ~TimelineWindow() override;

    // Reads block `block` of the LOG.txt at `path` (0: the last) on a thread of its own, then
    // shows it in a new window (recordOpened), or tells why it could not.
    void openRecord(const QString& path, int block = 0);
    bool opening() const { return m_opener.running(); }
    // The opened record this window shows; null in the live session's window.
    const core::RecordedSession* opened() const { return m_opened.get(); }
    // Shows the lines of the file that row `row`'s frame came from, in a window of its own.
    void showRecordLines(int row);

    // The record changed; the window catches up within kRefreshMs.
    void sessionChanged();
    // Takes the changes now.
    void refresh();

    // Saves the plot as it is shown: SVG when the name ends in .svg, otherwise PNG. False with
    // the system's reason on failure.
    bool exportImage(const QString& path, QString* error = nullptr) const;
    // Saves the table as CSV.
    bool exportTable(const QString& path, QString* error = nullptr) const;
    // The same, as the buttons do it: what is cheap is taken now (the plot drawn, the record
    // copied), the rest (the rows, the image's encoding, the file) is made on a thread of its
    // own, and a failure is told in a message box. The buttons wait while one runs; the window
    // going waits for it to end.
    void startExport(const QString& path, bool table);
    bool exporting() const { return m_export.running(); }
    bool copying() const { return m_copyTimer.isActive(); }

    // Selects and shows the next frame after the current row that was refused or went
    // unanswered, from the first again after the last; false when there is none.
    bool showNextProblem();
    // Selects frame `index`'s row and brings it into view, in the table and the plot.
    void showFrame(qsizetype index);

Q_SIGNALS:
    // A row was double-clicked or Enter pressed on it: its frame's record in the work log is
    // asked for.
    void recordRequested(qsizetype index);

public:
    TimelinePlot* plot() const { return m_plot; }
    QTableView* table() const { return m_table; }
    TimelineTableModel* model() const { return m_model; }
    QPlainTextEdit* recordLinesView() const; // the last one shown, while it is

Q_SIGNALS:
    void recordOpened(ui::TimelineWindow* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // An export's slow part, run on the worker; false with the reason on failure.
    using ExportJob = std::function<bool(QString* error)>;
    ExportJob imageJob(const QString& path) const;
    ExportJob tableJob(const QString& path) const;
    void exportEnded(const QString& path, bool table, const QString& error);
    void chooseImageFile();
    void chooseTableFile();
    void tellFailure(const QString& message);
    // Ctrl+C: the rows chosen, as the table shows them, made a slice at a time between events (a
    // million rows take seconds to make) and put on the clipboard when all are made.
    void copySelection();
    void copySlice();
    void reserveCopy();
    void putOnClipboard(QString text);
    void chooseRecordFile();
    // What the reader of a LOG.txt hands back: the block read, or none and the reason.
    struct RecordRead {
        std::shared_ptr<const core::RecordedSession> opened;
        QString error;
    };
    void recordRead(const QString& path, const RecordRead& read);

    const session::SessionRecord& m_record;
    TimelinePlot* m_plot = nullptr;
    QTableView* m_table = nullptr;
    TimelineTableModel* m_model = nullptr;
    QCheckBox* m_follow = nullptr;
    QPushButton* m_nextProblem = nullptr;
    QPushButton* m_exportImage = nullptr;
    QPushButton* m_exportTable = nullptr;
    QPushButton* m_openRecord = nullptr;
    QHBoxLayout* m_buttons = nullptr;
    QSpinBox* m_block = nullptr; // of an opened record
    QPointer<QPlainTextEdit> m_linesView;
    std::shared_ptr<const core::RecordedSession> m_opened;
    QString m_openedPath;
    bool m_closeWhenOpened = false;     // another block of this window's file was chosen
    BackgroundJob<QString> m_export;    // the export under way: its error text
    BackgroundJob<RecordRead> m_opener; // the LOG.txt being read
    struct Copy {
        std::vector<std::pair<qsizetype, qsizetype>> ranges; // rows, first and last, in order
        size_t range = 0;
        qsizetype row = 0;  // the next row to make
        quint64 clears = 0; // of the record when the copy began: a clearing ends it
        QString text;
        qsizetype rows = 0; // chosen, and made so far
        qsizetype made = 0;
    };
    Copy m_copy;
    QTimer m_copyTimer;
    QPointer<QMimeData> m_onClipboard; // the rows last copied, while the clipboard holds them
    QTimer m_refresh;
    QTimer m_tick; // the present moves on while a frame waits or the chip speaks
    quint64 m_clearsSeen = 0;
};

} // namespace ui
