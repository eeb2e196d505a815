/*
 * Builds the export block, converts it to GBK and appends it to LOG.txt, or to a time-stamped file
 * when that fails. appendBytes() does both writes, and its reasons end up in the message for the
 * user.
 */
#include "core/log_export.h"

#include "text/gbk.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace core {

QByteArray exportBlockPrefix()
{
    return text::toGbk(QStringLiteral("导出数据\r\n"));
}

QByteArray exportBlock(const QString& logText)
{
    return text::toGbk(QStringLiteral("导出数据\r\n") + logText + QStringLiteral("\r\n"));
}

bool appendBytes(const QString& path, const QByteArray& bytes, QString* reason)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        *reason = file.errorString();
        return false;
    }
    // A full disk shows only when the buffered bytes are flushed.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        *reason = file.errorString();
        // The reason is read before closing, since close() may reset the file's error.
        file.close();
        return false;
    }
    file.close();
    // Closing can itself fail, so the error is looked at once more before success is reported.
    if (file.error() != QFileDevice::NoError) {
        *reason = file.errorString();
        return false;
    }
    return true;
}

ExportResult exportLogBlock(const QString& logText, const QString& workingDir, const QString& fallbackDir)
{
    ExportResult result;
    const QByteArray block = exportBlock(logText);
    const QString logPath = QDir(workingDir).filePath(QStringLiteral("LOG.txt"));
    QString reason;
    if (appendBytes(logPath, block, &reason)) {
        result.ok = true;
        result.writtenTo = logPath;
        return result;
    }
    // Milliseconds in the name keep exports made within the same second apart.
    const QString fallback =
        QDir(fallbackDir)
            .filePath(QStringLiteral("LOG-%1.txt")
                          .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"))));
    QString fallbackReason;
    QDir().mkpath(fallbackDir);
    // Even when this succeeds, ok stays false, so the caller can tell that LOG.txt lacks the
    // block. With an empty folder nothing is tried and fallbackReason stays empty, which selects
    // the "无备用目录" text.
    if (!fallbackDir.isEmpty() && appendBytes(fallback, block, &fallbackReason)) {
        result.writtenTo = fallback;
        result.message = QStringLiteral("工作记录无法写入%1（%2）。\n本次工作记录已保存到：%3")
                             .arg(logPath, reason, fallback);
    } else {
        result.message = QStringLiteral("工作记录无法写入%1（%2），也无法另存（%3）。本次工作记录未能保存。")
                             .arg(logPath, reason,
                                  fallbackReason.isEmpty() ? QStringLiteral("无备用目录") : fallbackReason);
    }
    return result;
}

} // namespace core
