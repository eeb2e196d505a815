#include "core/work_log.h"

#include "core/views.h"
#include "files/release_memory.h"
#include "log/frame_record.h"
#include "log/log_journal.h"
#include "log/log_reader.h"
#include "text/gbk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <array>

namespace core {

WorkLog::WorkLog(view::LogBox& box, QString workingDir, QString fallbackDir)
    : m_box(box), m_workingDir(std::move(workingDir)), m_fallbackDir(std::move(fallbackDir))
{
    m_box.showStore(&m_store);
}

// A log destroyed without its export leaves its journal for the next start.
WorkLog::~WorkLog()
{
    // The box outlives the log and holds a pointer to m_store, so it must let go before the
    // members are destroyed.
    m_box.showStore(nullptr);
}

namespace {

// The journal's path holds something else than a file of its own: one whole sentence for each
// refusal (RegularFile::Refusal's order).
// clang-format off
constexpr std::array<const char*, RegularFile::kRefusals> kJournalRefused{
    QT_TRANSLATE_NOOP("core::WorkLog", "工作记录备份文件%1不是普通文件，未读取也未改动；本次不保留工作记录备份"),
    QT_TRANSLATE_NOOP("core::WorkLog", "工作记录备份文件%1是符号链接，不跟随，未读取也未改动；本次不保留工作记录备份"),
    QT_TRANSLATE_NOOP("core::WorkLog", "工作记录备份文件%1是文件夹，不是普通文件，未读取也未改动；本次不保留工作记录备份"),
    QT_TRANSLATE_NOOP("core::WorkLog", "工作记录备份文件%1不是普通文件，未读取也未改动；本次不保留工作记录备份"),
    QT_TRANSLATE_NOOP("core::WorkLog", "工作记录备份文件%1是硬链接（另有文件名），不使用，未读取也未改动；本次不保留工作记录备份"),
};
// clang-format on

QString recoveryNotice(const LogJournal::OpenResult& opened, const QString& journalPath)
{
    switch (opened.recovery) {
    case LogJournal::Recovery::Recovered:
        if (opened.incomplete)
            return QCoreApplication::translate(
                       "core::WorkLog", "上次运行未正常关闭，其工作记录（%1 字节）已从日志备份补写到LOG.txt；"
                                        "当时磁盘已满，有记录未能写入备份，补写的工作记录不完整")
                .arg(opened.recoveredBytes);
        return QCoreApplication::translate(
                   "core::WorkLog", "上次运行未正常关闭，其工作记录（%1 字节）已从日志备份补写到LOG.txt")
            .arg(opened.recoveredBytes);
    case LogJournal::Recovery::Later:
        return QCoreApplication::translate("core::WorkLog",
                                           "上次运行未正常关闭，正在从日志备份补写其工作记录到LOG.txt");
    case LogJournal::Recovery::Failed:
        return QCoreApplication::translate("core::WorkLog", "工作记录备份文件%1无法使用：%2")
            .arg(journalPath, opened.detail);
    case LogJournal::Recovery::Refused:
        // The refusal is used directly as the table's index, so a new refusal needs its sentence
        // at the same position.
        return QCoreApplication::translate("core::WorkLog", kJournalRefused[size_t(opened.refusal)])
            .arg(journalPath);
    case LogJournal::Recovery::Unowned:
        return QCoreApplication::translate("core::WorkLog",
                                           "另一个控制台正在使用此文件夹，本次工作记录只在关闭时写入LOG.txt");
    case LogJournal::Recovery::NoFolder: {
        const QString folder = QFileInfo(journalPath).path();
        // Something exists under the folder's name but cannot serve as a folder, or nothing exists
        // at all: each gets its own sentence.
        return (QFileInfo::exists(folder)
                    ? QCoreApplication::translate("core::WorkLog",
                                                  "工作文件夹%1不是文件夹，本次工作记录没有备份")
                    : QCoreApplication::translate("core::WorkLog",
                                                  "工作文件夹%1不存在，本次工作记录没有备份"))
            .arg(QDir::toNativeSeparators(folder));
    }
    case LogJournal::Recovery::None:
    case LogJournal::Recovery::AlreadyExported: // the killed run had exported its log
        break;
    }
    return QString();
}

QString journalNews(const LogJournal::Event& event, const QString& journalPath)
{
    switch (event.kind) {
    case LogJournal::Event::Kind::WriteFailed:
        return QCoreApplication::translate("core::WorkLog", "工作记录备份无法写入（%1），磁盘有空间后补写")
            .arg(event.reason);
    case LogJournal::Event::Kind::WrittenAgain:
        return QCoreApplication::translate("core::WorkLog", "工作记录备份已补写完整");
    case LogJournal::Event::Kind::Recovery:
        // A recovery that ends after the start-up carries the same result type as open(), so both
        // share one wording.
        return recoveryNotice(event.recovery, journalPath);
    }
    return QString();
}

} // namespace

void WorkLog::setLaterNotices(QObject* context, std::function<void(const QString&)> notice)
{
    // Only openJournal() reads these two, so setting them later does not change a listener already
    // installed.
    m_noticeContext = context;
    m_laterNotice = std::move(notice);
}

QString WorkLog::openJournal()
{
    // The listener goes in before open(), so that news from a recovery still running when open()
    // returns has somewhere to go. It captures copies and not this, since it runs on another
    // thread.
    m_journal = std::make_unique<LogJournal>();
    const QString path = LogJournal::journalPath(m_workingDir);
    if (m_noticeContext && m_laterNotice) {
        // Called on the journal's thread; the notice is shown on the context's.
        m_journal->setListener(
            [context = m_noticeContext, notice = m_laterNotice, path](const LogJournal::Event& event) {
                const QString text = journalNews(event, path);
                // An empty text means an outcome with nothing to tell. The context is a QPointer,
                // which reads as null once the object is gone.
                if (!text.isEmpty() && context)
                    QMetaObject::invokeMethod(
                        context, [notice, text] { notice(text); }, Qt::QueuedConnection);
            });
    }
    return recoveryNotice(m_journal->open(m_workingDir), path);
}

void WorkLog::append(const QString& chunk)
{
    m_store.append(chunk);
    m_box.grew();
    if (m_journal)
        m_journal->append(text::toGbk(chunk));
}

const QString& WorkLog::text() const
{
    // Only ever appended to, and emptied by clear(): the byte count tells whether it changed.
    if (m_textMadeBytes != m_store.byteCount()) {
        m_textMade = m_store.text();
        m_textMadeBytes = m_store.byteCount();
    }
    // The reference is to the cached copy, so its content changes at clear() or at the next text()
    // call after an append.
    return m_textMade;
}

QString WorkLog::stamp(const QDateTime& at)
{
    if (!m_timeStamps)
        return QString();
    // The text orders as the time does, so the latest stamp is the greatest text.
    QString time = at.toString(kRecordTimeFormat);
    // If the last stamp was 10:00:05.000 and a reply that arrived at 10:00:03.000 is recorded now,
    // it shows 10:00:05.000 too.
    if (time < m_lastStamp)
        time = m_lastStamp;
    else
        m_lastStamp = time;
    return QLatin1Char('[') + time + QStringLiteral("] ");
}

void WorkLog::appendLine(const QString& line, bool moveCaret)
{
    append(stamp() + line + QStringLiteral("\r\n"));
    if (moveCaret)
        m_box.moveCaretToEnd();
}

void WorkLog::recordFrame(QByteArrayView frame, int count)
{
    // Every line is ended, so the record begins on the store's last (empty) line.
    m_lastFrameLine = m_store.end().line;
    append(stamp() + sentFrameRecord(frame, count, m_hexPrefix));
    m_box.moveCaretToEnd();
}

void WorkLog::recordReply(const serial::ReplyLine& reply, const QDateTime& arrivedAt)
{
    append(stamp(arrivedAt) + serial::replyText(reply, m_hexPrefix) + QStringLiteral("\r\n"));
    m_box.moveCaretToEnd();
}

void WorkLog::recordNotSent(const QString& notice)
{
    if (m_timeStamps)
        appendLine(notSentLine(notice));
}

void WorkLog::recordUnanswered(qint64 frameLine)
{
    if (!m_timeStamps || frameLine < 0 || frameLine >= m_store.lineCount())
        return;
    const QString record = m_store.line(frameLine);
    if (!readTimestamp(record))
        return; // recorded before times were shown: no time to name it by
    appendLine(unansweredLine(QStringView(record).sliced(1, kTimestampChars - 3)));
}

void WorkLog::clear()
{
    m_store.clear();
    m_lastFrameLine = -1;
    m_textMade = QString();
    m_textMadeBytes = 0;
    m_box.clear();
    if (m_journal)
        m_journal->clear();
    releaseFreedMemory();
}

void WorkLog::setHexPrefix(bool shown)
{
    m_hexPrefix = shown ? QStringLiteral("0x") : QString();
}

ExportResult WorkLog::exportOnce()
{
    if (m_exported)
        return ExportResult{true, {}, {}};
    m_exported = true;
    // With a journal, the block's place in LOG.txt is noted in the journal before the block is
    // appended; a log that went nowhere stays in the journal for the next start.
    // With times shown at the close, the block's line says when it was written.
    const QString line = exportBlockLine(m_timeStamps ? std::optional<QDateTime>(m_clock()) : std::nullopt);
    const ExportResult result = m_journal
                                    ? m_journal->exportAndRetire(m_store, m_workingDir, m_fallbackDir, line)
                                    : exportLogBlock(m_store, m_workingDir, m_fallbackDir, {}, line);
    m_journal.reset();
    return result;
}

} // namespace core
