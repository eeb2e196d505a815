#include "core/work_log.h"

#include "core/frame_record.h"
#include "core/log_journal.h"
#include "core/views.h"
#include "text/gbk.h"

#include <QDir>

namespace core {

WorkLog::WorkLog(view::LogBox& box, QString workingDir, QString fallbackDir)
    : m_box(box), m_workingDir(std::move(workingDir)), m_fallbackDir(std::move(fallbackDir))
{
}

// A log destroyed without its export leaves its journal for the next start.
WorkLog::~WorkLog() = default;

void WorkLog::openJournal()
{
    m_journal = std::make_unique<LogJournal>();
    const LogJournal::OpenResult opened = m_journal->open(m_workingDir);
    switch (opened.recovery) {
    case LogJournal::Recovery::Recovered:
        appendLine(QStringLiteral("上次运行未正常关闭，其工作记录（%1 字节）已从日志备份补写到LOG.txt")
                       .arg(opened.recoveredBytes));
        break;
    case LogJournal::Recovery::Failed:
        appendLine(QStringLiteral("工作记录备份文件%1无法使用：%2")
                       .arg(LogJournal::journalPath(m_workingDir), opened.detail));
        break;
    case LogJournal::Recovery::Unowned:
        appendLine(QStringLiteral("另一个控制台正在使用此文件夹，本次工作记录只在关闭时写入LOG.txt"));
        break;
    case LogJournal::Recovery::NoFolder:
        appendLine(QStringLiteral("工作文件夹%1不存在，本次工作记录没有备份")
                       .arg(QDir::toNativeSeparators(m_workingDir)));
        break;
    case LogJournal::Recovery::None:
        break;
    }
}

void WorkLog::append(const QString& chunk)
{
    m_text += chunk;
    m_box.append(chunk);
    if (m_journal)
        m_journal->append(text::toGbk(chunk));
}

void WorkLog::appendLine(const QString& line, bool moveCaret)
{
    append(line + QStringLiteral("\r\n"));
    if (moveCaret)
        m_box.moveCaretToEnd();
}

void WorkLog::recordFrame(QByteArrayView frame, int count)
{
    append(sentFrameRecord(frame, count, m_hexPrefix));
    m_box.moveCaretToEnd();
}

void WorkLog::clear()
{
    m_text.clear();
    m_box.clear();
    if (m_journal)
        m_journal->clear();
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
    const ExportResult result = exportLogBlock(m_text, m_workingDir, m_fallbackDir);
    if (m_journal && !result.writtenTo.isEmpty())
        m_journal->finish();
    m_journal.reset();
    return result;
}

} // namespace core
