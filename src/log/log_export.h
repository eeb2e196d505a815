#pragma once
// Appending the work log to LOG.txt when the window closes: "导出数据" CR LF, the log's text,
// CR LF, in code page 936. With times shown at the close the block's line carries the date and
// time of the export, "导出数据 2026-12-31 17:14:05"; every reader takes both forms. A block is appended
// whole or not at all: a write that fails (a full disk) cuts LOG.txt back to where it ended, so that the next
// block never starts in the middle of a line. A log that cannot go there is written to a file of its own in
// the fallback folder, so that closing the window never loses it without a word.

#include "log/log_store.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

namespace core {

class RegularFile;

struct ExportResult {
    bool ok = false;
    QString writtenTo; // the file that holds the block
    QString message;   // for the user when !ok
};

// Where a block goes in LOG.txt, noted before it is appended: a start after an append that was
// cut short by a kill can tell whether the block arrived.
struct BlockMark {
    qint64 logLength = 0; // LOG.txt's length before the append
    qint64 blockLength = 0;
    QByteArray fingerprint;
};

// Gives `length` bytes of a block from `offset` within it (fewer only on a read failure).
using BlockReader = std::function<QByteArray(qint64 offset, qint64 length)>;

// The line that begins every block.
inline const QString kExportBlockLine = QStringLiteral("导出数据");
// The date and time after it, one space apart, when times are shown.
inline const QString kExportTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QString logFilePath(const QString& workingDir);
// "导出数据", or with `at` "导出数据 2026-12-31 17:14:05" in its local time.
QString exportBlockLine(const std::optional<QDateTime>& at = std::nullopt);
// The line that begins a block, read back: the date and time it carries ("2026-12-31 17:14:05"),
// an empty text for a plain "导出数据"; nullopt for any other line.
std::optional<QString> readExportBlockLine(QStringView line);
QByteArray exportBlock(const QString& logText, const QString& blockLine = kExportBlockLine);
// The block's line and CR LF in code page 936: the start of every block.
QByteArray exportBlockPrefix(const QString& blockLine = kExportBlockLine);

// Recognises a block by its length, its beginning and its end: enough to tell it from other
// bytes, without reading a block of a gigabyte twice.
QByteArray blockFingerprint(qint64 blockLength, const BlockReader& read);
BlockMark markFor(RegularFile& log, qint64 blockLength, const BlockReader& read);
// `log` holds the block of `mark` where the mark says.
bool holdsBlock(RegularFile& log, const BlockMark& mark);
// Appends a block piece by piece, in bounded memory, and syncs it; on a failure cuts `log` back
// to its length before and gives the reason.
bool appendBlock(RegularFile& log, qint64 blockLength, const BlockReader& read, QString* reason);

// Called with the block's mark just before it is appended to LOG.txt.
using BeforeAppend = std::function<void(const BlockMark&)>;
// The block of the log's text is made from the store a chunk at a time, converted as it is
// written: the export never holds the log's text, nor its code page 936 bytes, whole.
// blockLine: the line the block begins with (exportBlockLine()).
ExportResult exportLogBlock(const LogStore& log, const QString& workingDir, const QString& fallbackDir,
                            const BeforeAppend& beforeAppend = {},
                            const QString& blockLine = kExportBlockLine);

} // namespace core
