#include "log/log_export.h"

#include "files/regular_file.h"
#include "text/gbk.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QtEndian>

namespace core {

namespace {

// Blocks are read and written in pieces of this size, and recognised by this much of each end.
constexpr qint64 kPiece = 1 << 20;

BlockReader readerOf(const QByteArray& block)
{
    return [&block](qint64 offset, qint64 length) { return block.mid(offset, length); };
}

} // namespace

QString logFilePath(const QString& workingDir)
{
    return QDir(workingDir).filePath(QStringLiteral("LOG.txt"));
}

QByteArray exportBlockPrefix()
{
    return text::toGbk(kExportBlockLine + QStringLiteral("\r\n"));
}

QByteArray exportBlock(const QString& logText)
{
    return text::toGbk(kExportBlockLine + QStringLiteral("\r\n") + logText + QStringLiteral("\r\n"));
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

ExportResult exportLogBlock(const QString& logText, const QString& workingDir, const QString& fallbackDir,
                            const BeforeAppend& beforeAppend)
{
    ExportResult result;
    const QByteArray block = exportBlock(logText);
    const QString logPath = logFilePath(workingDir);
    QString reason;
    RegularFile log = RegularFile::open(logPath, RegularFile::Links::Refuse, RegularFile::Writes::Appending);
    if (log.isOpen()) {
        if (beforeAppend)
            beforeAppend(markFor(log, block.size(), readerOf(block)));
        if (appendBlock(log, block.size(), readerOf(block), &reason)) {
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
        } else if (appendBlock(other, block.size(), readerOf(block), &fallbackReason)) {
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
