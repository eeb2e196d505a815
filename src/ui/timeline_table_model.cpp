/*
 * Presents a session record to table views and writes it as CSV through one cell writer, cellOf(),
 * which gives a shortened form for the table and a whole one for the export. The row count is a
 * copy of the record's size that moves on in refresh(), so views learn of new or altered rows from
 * the model's signals, and refresh() has to follow changes of the record. The lookup functions
 * outside the class turn commands, bytes and times into text and need no model.
 */
#include "ui/timeline_table_model.h"

#include "protocol/frame.h"
#include "protocol/reply_codes.h"
#include "text/frame_text.h"
#include "ui/visible_text.h"

#include <QCoreApplication>
#include <QDateTime>

#include <array>
#include <limits>

namespace ui {

namespace {

// Gives the free functions the same translation context as the QT_TRANSLATE_NOOP marks below;
// under another context the lookup would not find their texts.
QString tr(const char* text)
{
    return QCoreApplication::translate("ui::TimelineTableModel", text);
}

// The column names: the CSV keeps these, the table shows their translations.
constexpr std::array<const char*, TimelineTableModel::ColumnCount> kColumns{
    QT_TRANSLATE_NOOP("ui::TimelineTableModel", "序号"),
    QT_TRANSLATE_NOOP("ui::TimelineTableModel", "发送时间"),
    QT_TRANSLATE_NOOP("ui::TimelineTableModel", "命令"),
    QT_TRANSLATE_NOOP("ui::TimelineTableModel", "字节数"),
    QT_TRANSLATE_NOOP("ui::TimelineTableModel", "接收(ms)"),
    QT_TRANSLATE_NOOP("ui::TimelineTableModel", "播音(秒)"),
    QT_TRANSLATE_NOOP("ui::TimelineTableModel", "播音结束"),
    QT_TRANSLATE_NOOP("ui::TimelineTableModel", "应答"),
    QT_TRANSLATE_NOOP("ui::TimelineTableModel", "字节"),
    QT_TRANSLATE_NOOP("ui::TimelineTableModel", "文本"),
};

// The name is a translation key, looked up at each use, so the tables themselves can be constants.
struct CommandName {
    frame::Command command;
    const char* name;
};

constexpr std::array kCommandNames{
    CommandName{frame::Command::Stop, QT_TRANSLATE_NOOP("ui::TimelineTableModel", "停止")},
    CommandName{frame::Command::Pause, QT_TRANSLATE_NOOP("ui::TimelineTableModel", "暂停")},
    CommandName{frame::Command::Resume, QT_TRANSLATE_NOOP("ui::TimelineTableModel", "恢复")},
    CommandName{frame::Command::StatusQuery, QT_TRANSLATE_NOOP("ui::TimelineTableModel", "查询")},
    CommandName{frame::Command::Standby, QT_TRANSLATE_NOOP("ui::TimelineTableModel", "待机")},
    CommandName{frame::Command::CachePlay, QT_TRANSLATE_NOOP("ui::TimelineTableModel", "缓存播放")},
    CommandName{frame::Command::VersionQuery, QT_TRANSLATE_NOOP("ui::TimelineTableModel", "版本查询")},
    CommandName{frame::Command::WakeUp, QT_TRANSLATE_NOOP("ui::TimelineTableModel", "唤醒")},
};

// A text that a spreadsheet would take for a formula (=1+2，你好) is written after an apostrophe,
// which the spreadsheet takes for the mark of a text and a reader sees.
QString notFormula(const QString& s)
{
    static const QString kFormulaStarts = QStringLiteral("=+-@\t\r");
    return !s.isEmpty() && kFormulaStarts.contains(s.front()) ? u'\'' + s : s;
}

// Kept apart because commandName() searches just the table above: it returns an empty text for
// these two, and commandCell() names them.
constexpr std::array kTextCommandNames{
    CommandName{frame::Command::Synthesis, QT_TRANSLATE_NOOP("ui::TimelineTableModel", "合成")},
    CommandName{frame::Command::CacheStore, QT_TRANSLATE_NOOP("ui::TimelineTableModel", "存缓存")},
};

struct SpeechEndName {
    session::SpeechEnd end;
    const char* name;
};

constexpr std::array kSpeechEndNames{
    SpeechEndName{session::SpeechEnd::Idle, QT_TRANSLATE_NOOP("ui::TimelineTableModel", "空闲")},
    SpeechEndName{session::SpeechEnd::Stopped, QT_TRANSLATE_NOOP("ui::TimelineTableModel", "停止")},
    SpeechEndName{session::SpeechEnd::Replaced, QT_TRANSLATE_NOOP("ui::TimelineTableModel", "被新帧打断")},
    SpeechEndName{session::SpeechEnd::Standby, QT_TRANSLATE_NOOP("ui::TimelineTableModel", "待机")},
};

QString hexByte(std::uint8_t b)
{
    return QString::number(b, 16).rightJustified(2, u'0').toUpper();
}

// A field with a comma, quote or line break is put in quotes with its own quotes doubled: a"b
// becomes "a""b".
QString csvField(const QString& s)
{
    if (!s.contains(u',') && !s.contains(u'"') && !s.contains(u'\n') && !s.contains(u'\r'))
        return s;
    QString quoted = s;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace

QString commandName(std::uint8_t command)
{
    for (const CommandName& c : kCommandNames)
        if (std::uint8_t(c.command) == command)
            return tr(c.name);
    return QString();
}

// Command 0 gives an empty cell, and a command in neither table is written as 0x and two hex
// digits.
QString commandCell(const session::Frame& f)
{
    if (f.command == 0)
        return QString();
    for (const CommandName& c : kTextCommandNames)
        if (std::uint8_t(c.command) == f.command)
            return tr(c.name);
    const QString name = commandName(f.command);
    return name.isEmpty() ? QStringLiteral("0x") + hexByte(f.command) : name;
}

QString frameLabel(const session::Frame& f)
{
    return f.label.isEmpty() ? commandCell(f) : f.label;
}

// A negative `shown` means the whole frame. FD 00 05 with `shown` at 2 gives "FD 00 …", which is 3
// * 2 - 1 + 2 = 7 characters; with `shown` at 0 the cell is empty.
QString bytesCell(QByteArrayView bytes, qsizetype shown)
{
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    const qsizetype count = shown < 0 ? bytes.size() : std::min(bytes.size(), shown);
    const bool cut = count < bytes.size();
    // The loop writes through a bare pointer into uninitialised room, so this length must match
    // the characters written exactly.
    QString cell(count > 0 ? 3 * count - 1 + (cut ? 2 : 0) : 0, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(cell.data());
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0)
            *out++ = u' ';
        *out++ = kDigits[std::uint8_t(bytes[i]) >> 4];
        *out++ = kDigits[std::uint8_t(bytes[i]) & 0xF];
    }
    if (cut && count > 0) {
        *out++ = u' ';
        *out++ = u'…';
    }
    return cell;
}

// An end that the table does not list gives an empty text.
QString speechEndText(session::SpeechEnd end)
{
    for (const SpeechEndName& n : kSpeechEndNames)
        if (n.end == end)
            return tr(n.name);
    return QString();
}

QString wallClockText(qint64 wallMs)
{
    if (wallMs == session::kNoWallClock)
        return QCoreApplication::translate("ui::TimelineTableModel", "无时间");
    // Converting to local time is the slow part of a row, and every offset from UTC is whole
    // minutes: within one minute since the epoch only the seconds change, so the date, hour and
    // minute of the last minute asked for are kept.
    static thread_local qint64 minute = std::numeric_limits<qint64>::min();
    static thread_local QString prefix;
    // Rounds down before 1970 too, so inMinute stays within 0 to 59'999: -1 ms is 59'999 ms into
    // minute -1, where plain division would give minute 0 and a negative rest. 90'061 ms is minute
    // 1 and 30.061 s.
    const qint64 thisMinute = wallMs >= 0 ? wallMs / 60'000 : (wallMs - 59'999) / 60'000;
    if (thisMinute != minute) {
        minute = thisMinute;
        prefix =
            QDateTime::fromMSecsSinceEpoch(thisMinute * 60'000).toString(QStringLiteral("yyyy-MM-dd HH:mm:"));
    }
    const qint64 inMinute = wallMs - thisMinute * 60'000;
    return prefix + QString::number(inMinute / 1000).rightJustified(2, u'0') + u'.' +
           QString::number(inMinute % 1000).rightJustified(3, u'0');
}

// Takes the record's size, oldest open frame and clear count as the state refresh() compares with.
// The record is kept by reference and must outlive the model.
TimelineTableModel::TimelineTableModel(const session::SessionRecord& record, QObject* parent)
    : QAbstractTableModel(parent), m_record(record), m_rows(record.size()), m_open(record.oldestOpen()),
      m_clears(record.clears())
{
}

// Answers from m_rows and not from the record, which may have grown already: Qt expects the count
// to change between the begin and end calls in refresh().
int TimelineTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows);
}

int TimelineTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString TimelineTableModel::cell(qsizetype row, int column) const
{
    return cellOf(m_record.frame(row), row, column);
}

QStringList TimelineTableModel::cells(qsizetype row) const
{
    return cellsOf(row, false);
}

// Reads the frame once for the whole row, where cell() reads it again for each column.
QStringList TimelineTableModel::cellsOf(qsizetype row, bool whole) const
{
    const session::Frame f = m_record.frame(row);
    QStringList list;
    list.reserve(ColumnCount);
    for (int column = 0; column < ColumnCount; ++column)
        list << cellOf(f, row, column, whole);
    return list;
}

QString TimelineTableModel::cellOf(const session::Frame& f, qsizetype row, int column, bool whole) const
{
    switch (column) {
    case Number:
        return QString::number(row + 1);
    case Sent:
        return wallClockText(f.wallMs);
    case Command:
        return commandCell(f);
    case Bytes:
        return QString::number(f.bytes);
    case AcceptMs:
        if (const std::optional<session::Micros> us = f.acceptMicros())
            return QString::number(double(*us) / 1000.0, 'f', 1);
        return QString();
    case SpokenSeconds:
        if (const std::optional<session::Micros> us = f.spokenMicros())
            return QString::number(double(*us) / 1e6, 'f', 2);
        return QString();
    case SpeechEnded:
        // The kind of end is shown just when there is a spoken time to go with it.
        return f.spokenMicros() ? speechEndText(f.speechEnd) : QString();
    case Replies: {
        QStringList codes;
        for (const session::Reply& r : m_record.replies(row, whole ? -1 : kShownReplies))
            codes << hexByte(r.code);
        // Tells the full count when the list above was cut to kShownReplies; with `whole` no limit
        // was asked for.
        if (const qsizetype all = m_record.replyCount(row); codes.size() < all)
            codes << tr("…（共%1个）").arg(all);
        if (f.verdict == session::Verdict::Unanswered)
            codes << tr("无应答");
        return codes.join(u' ');
    }
    case FrameBytes:
        return bytesCell(m_record.frameBytes(row), whole ? -1 : kShownBytes);
    case Text: {
        // The CSV keeps the text's line breaks inside its quotes; the table shows them as "↵",
        // so that a row copied stays one line.
        const LineBreaks breaks = whole ? LineBreaks::Kept : LineBreaks::Shown;
        // The whole text is decoded again from the bytes after the header. A frame without an
        // encoding, or with nothing beyond the header, falls back to its label or command.
        const QByteArrayView bytes = m_record.frameBytes(row);
        if (whole && f.textEncoding && bytes.size() > frame::kHeaderSize)
            return visibleText(text::decodeFrameText(bytes.sliced(frame::kHeaderSize), *f.textEncoding),
                               breaks);
        return f.label.isEmpty() ? commandCell(f) : visibleText(f.label, breaks);
    }
    default:
        return QString();
    }
}

QVariant TimelineTableModel::data(const QModelIndex& index, int role) const
{
    // Between a clear of the record and the refresh that follows, rows may be gone.
    if (!index.isValid() || index.row() >= m_rows || index.row() >= m_record.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
        return cell(index.row(), index.column());
    if (role == Qt::TextAlignmentRole && index.column() != Text && index.column() != Replies &&
        index.column() != Command && index.column() != SpeechEnded && index.column() != FrameBytes)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant TimelineTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    if (section < 0 || section >= ColumnCount)
        return {};
    return tr(kColumns[size_t(section)]);
}

void TimelineTableModel::refresh()
{
    // The clear count catches a record that was emptied and filled again to the same or a larger
    // size, which the row count alone would take for mere growth.
    if (m_record.clears() != m_clears || m_record.size() < m_rows) {
        beginResetModel();
        m_rows = m_record.size();
        m_clears = m_record.clears();
        m_open = m_record.oldestOpen();
        endResetModel();
        return;
    }
    const qsizetype size = m_record.size();
    // Rows before the frame that was oldest open at the last refresh are taken as settled. With 10
    // rows, m_open at 7 and a record of 12, rows 10 and 11 are inserted and 7 to 11 reported as
    // changed. It has to be worked out before m_rows and m_open move on.
    const qsizetype changedFrom = std::min(m_open, m_rows);
    if (size > m_rows) {
        beginInsertRows({}, int(m_rows), int(size - 1));
        m_rows = size;
        endInsertRows();
    }
    if (changedFrom < m_rows)
        Q_EMIT dataChanged(index(int(changedFrom), 0), index(int(m_rows - 1), ColumnCount - 1));
    m_open = m_record.oldestOpen();
}

// The names go out untranslated, so the header is the same in each interface language. csv() joins
// them unquoted, so none may hold a comma, quote or line break.
QStringList TimelineTableModel::csvHeader()
{
    QStringList header;
    for (const char* name : kColumns)
        header << QString::fromUtf8(name);
    return header;
}

QByteArray TimelineTableModel::csv() const
{
    // The byte order mark lets spreadsheets recognise the file as UTF-8.
    QString out = QChar(0xFEFF) + csvHeader().join(u',') + QStringLiteral("\r\n");
    for (qsizetype row = 0; row < m_rows; ++row) {
        const QStringList fields = cellsOf(row, true);
        for (int column = 0; column < ColumnCount; ++column) {
            if (column > 0)
                out += u',';
            // The apostrophe is added before the quoting, so that it ends up inside the quotes.
            // The text column alone gets it, as the others are built from numbers, times, codes
            // and fixed names.
            out += csvField(column == Text ? notFormula(fields[column]) : fields[column]);
        }
        out += QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

} // namespace ui
