#include "log/log_export.h"

#include "files/regular_file.h"
#include "text/gbk.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QtEndian>
#include <algorithm>
#include <deque>

namespace core {

namespace {

// Blocks are read and written in pieces of this size, and recognised by this much of each end.
constexpr qint64 kPiece = 1 << 20;

// The block of a log held in a store: "导出数据" CR LF, the store's chunks, CR LF, each part
// converted to code page 936 when it is needed. Every chunk holds whole lines, so the parts
// converted one by one give the bytes of the whole. A first pass counts the block's length and
// keeps its two ends, what the fingerprint reads; the append then converts again, part after
// part, so that no more than a piece and the two ends are ever held.
class StoreBlock {
public:
    StoreBlock(const LogStore& store, const QString& blockLine)
        : m_store(store), m_prefix(exportBlockPrefix(blockLine)), m_parts(store.chunkCount() + 2)
    {
        std::deque<QByteArray> ends;
        qint64 endsBytes = 0;
        for (qsizetype i = 0; i < m_parts; ++i) {
            QByteArray bytes = part(i);
            if (m_head.size() < kPiece)
                m_head += bytes.left(kPiece - m_head.size());
            m_length += bytes.size();
            endsBytes += bytes.size();
            ends.push_back(std::move(bytes));
            while (endsBytes - ends.front().size() >= kPiece) {
                endsBytes -= ends.front().size();
                ends.pop_front();
            }
        }
        for (const QByteArray& bytes : ends)
            m_tail += bytes;
        m_tailAt = m_length - m_tail.size();
        rewind();
    }

    qint64 length() const { return m_length; }

    // Bytes of the block from `offset`: its ends from what the first pass kept, the rest made
    // in order (a read before the last one starts again from the beginning).
    QByteArray read(qint64 offset, qint64 length)
    {
        length = std::clamp<qint64>(length, 0, m_length - offset);
        if (offset + length <= m_head.size())
            return m_head.mid(offset, length);
        if (offset >= m_tailAt)
            return m_tail.mid(offset - m_tailAt, length);
        if (offset < m_currentAt)
            rewind();
        QByteArray out;
        out.reserve(length);
        while (out.size() < length) {
            const qint64 at = offset + out.size();
            const qint64 end = m_currentAt + m_current.size();
            if (at < end) {
                out += QByteArrayView(m_current).sliced(at - m_currentAt,
                                                        std::min<qint64>(end - at, length - out.size()));
            } else if (m_next < m_parts) {
                m_currentAt = end;
                m_current = part(m_next++);
            } else {
                break;
            }
        }
        return out;
    }

private:
    QByteArray part(qsizetype index) const
    {
        if (index == 0)
            return m_prefix;
        if (index == m_parts - 1)
            return QByteArrayLiteral("\r\n");
        return text::toGbk(QString::fromUtf8(m_store.chunkBytes(index - 1)));
    }
    void rewind()
    {
        m_current = QByteArray();
        m_currentAt = 0;
        m_next = 0;
    }

    const LogStore& m_store;
    const QByteArray m_prefix;
    const qsizetype m_parts;
    qint64 m_length = 0;
    QByteArray m_head;
    QByteArray m_tail;
    qint64 m_tailAt = 0;
    QByteArray m_current; // the part being read, from m_currentAt in the block
    qint64 m_currentAt = 0;
    qsizetype m_next = 0;
};

} // namespace

QString logFilePath(const QString& workingDir)
{
    return QDir(workingDir).filePath(QStringLiteral("LOG.txt"));
}

QString exportBlockLine(const std::optional<QDateTime>& at)
{
    if (!at)
        return kExportBlockLine;
    return kExportBlockLine + QLatin1Char(' ') + at->toString(kExportTimeFormat);
}

std::optional<QString> readExportBlockLine(QStringView line)
{
    line = line.trimmed();
    if (!line.startsWith(kExportBlockLine))
        return std::nullopt;
    const QStringView rest = line.sliced(kExportBlockLine.size());
    if (rest.isEmpty())
        return QString();
    // One space, then the date and time in their form, digits where it has them.
    static constexpr char kPattern[] = " dddd-dd-dd dd:dd:dd";
    if (rest.size() != qsizetype(sizeof kPattern - 1))
        return std::nullopt;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const char16_t c = rest[i].unicode();
        if (kPattern[i] == 'd' ? c < u'0' || c > u'9' : c != char16_t(kPattern[i]))
            return std::nullopt;
    }
    return rest.sliced(1).toString();
}

QByteArray exportBlockPrefix(const QString& blockLine)
{
    return text::toGbk(blockLine + QStringLiteral("\r\n"));
}

QByteArray exportBlock(const QString& logText, const QString& blockLine)
{
    return text::toGbk(blockLine + QStringLiteral("\r\n") + logText + QStringLiteral("\r\n"));
}

QByteArray blockFingerprint(qint64 blockLength, const BlockReader& read)
{
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    const qint64 head = std::min(blockLength, kPiece);
    const qint64 tail = std::min(blockLength - head, kPiece);
    hash.addData(read(0, head));
    hash.addData(read(blockLength - tail, tail));
    const quint64 length = qToLittleEndian(quint64(blockLength));
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(&length), sizeof length));
    return hash.result();
}

BlockMark markFor(RegularFile& log, qint64 blockLength, const BlockReader& read)
{
    return {log.size(), blockLength, blockFingerprint(blockLength, read)};
}

bool holdsBlock(RegularFile& log, const BlockMark& mark)
{
    if (log.size() < mark.logLength + mark.blockLength)
        return false;
    const BlockReader inLog = [&](qint64 offset, qint64 length) {
        return log.readAt(mark.logLength + offset, length);
    };
    return blockFingerprint(mark.blockLength, inLog) == mark.fingerprint;
}

bool appendBlock(RegularFile& log, qint64 blockLength, const BlockReader& read, QString* reason)
{
    const qint64 before = log.size();
    if (before < 0) {
        *reason = log.reason();
        return false;
    }
    bool ok = true;
    for (qint64 offset = 0; ok && offset < blockLength; offset += kPiece) {
        const qint64 length = std::min(kPiece, blockLength - offset);
        const QByteArray piece = read(offset, length);
        if (piece.size() != length) {
            *reason = QCoreApplication::translate("core::WorkLog", "读取失败");
            ok = false;
        } else if (!log.append(piece)) {
            *reason = log.reason();
            ok = false;
        }
    }
    // A full disk may show only when the data is synced.
    if (ok && !log.sync()) {
        *reason = log.reason();
        ok = false;
    }
    if (!ok) {
        log.truncate(before);
        log.sync();
    }
    return ok;
}

ExportResult exportLogBlock(const LogStore& store, const QString& workingDir, const QString& fallbackDir,
                            const BeforeAppend& beforeAppend, const QString& blockLine)
{
    ExportResult result;
    StoreBlock block(store, blockLine);
    const BlockReader read = [&block](qint64 offset, qint64 length) { return block.read(offset, length); };
    const QString logPath = logFilePath(workingDir);
    QString reason;
    RegularFile log = RegularFile::open(logPath, RegularFile::Links::Refuse, RegularFile::Writes::Appending);
    if (log.isOpen()) {
        if (beforeAppend)
            beforeAppend(markFor(log, block.length(), read));
        if (appendBlock(log, block.length(), read, &reason)) {
            result.ok = true;
            result.writtenTo = logPath;
            return result;
        }
    } else {
        reason = log.reason();
    }
    log.close();
    const QString fallback =
        QDir(fallbackDir)
            .filePath(QStringLiteral("LOG-%1.txt")
                          .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"))));
    QString fallbackReason;
    QDir().mkpath(fallbackDir);
    if (!fallbackDir.isEmpty()) {
        RegularFile other =
            RegularFile::open(fallback, RegularFile::Links::Refuse, RegularFile::Writes::Appending);
        if (!other.isOpen()) {
            fallbackReason = other.reason();
        } else if (appendBlock(other, block.length(), read, &fallbackReason)) {
            result.writtenTo = fallback;
        } else if (other.created()) {
            other.close();
            QString ignored;
            RegularFile::remove(fallback, &ignored);
        }
    }
    if (!result.writtenTo.isEmpty()) {
        result.message = QCoreApplication::translate("core::WorkLog",
                                                     "工作记录无法写入%1（%2）。\n本次工作记录已保存到：%3")
                             .arg(logPath, reason, fallback);
    } else {
        result.message =
            QCoreApplication::translate("core::WorkLog",
                                        "工作记录无法写入%1（%2），也无法另存（%3）。本次工作记录未能保存。")
                .arg(logPath, reason,
                     fallbackReason.isEmpty() ? QCoreApplication::translate("core::WorkLog", "无备用目录")
                                              : fallbackReason);
    }
    return result;
}

} // namespace core
