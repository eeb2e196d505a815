#pragma once
// The frames of the session record as a table: 序号, 发送时间, 命令, 字节数, 接收(ms), 播音(秒),
// 播音结束 (how speech ended: 空闲, or cut short by 停止, 被新帧打断, 待机), 应答, 字节 (the frame in
// hex), 文本. The model keeps
// nothing of its own per frame: every cell is read from the record when the view asks for it, so 10⁵ frames
// cost the table no more than the rows in view.

#include "session/session_record.h"

#include <QAbstractTableModel>
#include <QStringList>

namespace ui {

class TimelineTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        Number,
        Sent,
        Command,
        Bytes,
        AcceptMs,
        SpokenSeconds,
        SpeechEnded,
        Replies,
        FrameBytes,
        Text,
        ColumnCount
    };

    explicit TimelineTableModel(const session::SessionRecord& record, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The record changed: new rows are added, rows that may have changed are told, and after
    // a clear the table starts again.
    void refresh();

    // A cell as text, as the table shows it and the CSV holds it; the table cuts short the 应答
    // of a frame with more than kShownReplies replies, the 字节 of one longer than kShownBytes
    // and the 文本 at its label (the first kLabelUnits characters); the CSV holds them whole. The
    // 文本 has its control characters as visible stand-ins (ui/visible_text.h), its line breaks
    // as "↵" (the CSV keeps them, quoted).
    QString cell(qsizetype row, int column) const;
    // The cells of a row as shown, the frame read once.
    QStringList cells(qsizetype row) const;
    // The column names of the CSV, whatever the window's language.
    static QStringList csvHeader();
    // The frames as CSV (RFC 4180, CR LF line ends), after a UTF-8 byte-order mark so that a
    // spreadsheet on a Chinese system reads it as UTF-8, header first. A 文本 that a spreadsheet
    // would read as a formula (it begins with =, +, -, @, a tab or a CR) begins with an
    // apostrophe.
    QByteArray csv() const;

private:
    QString cellOf(const session::Frame& f, qsizetype row, int column, bool whole = false) const;
    QStringList cellsOf(qsizetype row, bool whole) const;

    const session::SessionRecord& m_record;
    qsizetype m_rows = 0;
    qsizetype m_open = 0; // the oldest row that may still change
    quint64 m_clears = 0;
};

// The replies of one frame that the table and the hover show; a chip flooding the line can give
// the newest frame thousands, which the view would otherwise lay out at every repaint.
inline constexpr qsizetype kShownReplies = 16;
// The bytes of a frame the table's 字节 shows before "…".
inline constexpr qsizetype kShownBytes = 16;

// What a frame without text of its own is called: 停止, 查询, …; empty for a text frame.
QString commandName(std::uint8_t command);
// The 命令 cell: every command's name (合成 and 存缓存 too), the byte in hex for another.
QString commandCell(const session::Frame& f);
// A frame's label: its text (or first bytes), else its command's name or byte.
QString frameLabel(const session::Frame& f);
// The 字节 cell: the bytes in hex, "FD 00 01 02"; after `shown` of them, "…".
QString bytesCell(QByteArrayView bytes, qsizetype shown = -1);
// How a frame's speech ended: 空闲 for its 4F, 停止 / 被新帧打断 / 待机 when cut short.
QString speechEndText(session::SpeechEnd end);
// "2026-12-24 21:08:55.123" in local time; 无时间 for session::kNoWallClock.
QString wallClockText(qint64 wallMs);

} // namespace ui
