#pragma once
// 会话时间线: the session record drawn on a time axis (timeline_plot.h) beside a table of the
// same frames (timeline_table_model.h), following the session live. 导出图片… saves the plot as
// shown, as PNG or SVG; 导出表格… the whole table as CSV in UTF-8. The record changes often in a
// fast session: the window takes the changes at most every kRefreshMs, never per frame.

#include "session/session_record.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <thread>

class QCheckBox;
class QPushButton;
class QTableView;

namespace ui {

class TimelinePlot;
class TimelineTableModel;

class TimelineWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 100;

    TimelineWindow(const session::SessionRecord& record, std::function<session::Micros()> now,
                   QWidget* parent = nullptr);
    ~TimelineWindow() override;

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
    bool exporting() const { return m_worker.joinable(); }

    // Selects and shows the next frame after the current row that was refused or went
    // unanswered, from the first again after the last; false when there is none.
    bool showNextProblem();

    TimelinePlot* plot() const { return m_plot; }
    QTableView* table() const { return m_table; }
    TimelineTableModel* model() const { return m_model; }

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
    void copySelection() const;

    const session::SessionRecord& m_record;
    TimelinePlot* m_plot = nullptr;
    QTableView* m_table = nullptr;
    TimelineTableModel* m_model = nullptr;
    QCheckBox* m_follow = nullptr;
    QPushButton* m_nextProblem = nullptr;
    QPushButton* m_exportImage = nullptr;
    QPushButton* m_exportTable = nullptr;
    std::thread m_worker;
    QTimer m_refresh;
    QTimer m_tick; // the present moves on while a frame waits or the chip speaks
    quint64 m_clearsSeen = 0;
};

} // namespace ui
