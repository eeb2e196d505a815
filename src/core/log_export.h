#pragma once
// Appending the work log to LOG.txt when the window closes: "导出数据" CR LF, the log's text,
// CR LF, in code page 936. A log that cannot go there is written to a file of its own in the
// fallback folder, so that closing the window never loses it without a word.

#include <QString>

namespace core {

struct ExportResult {
    bool ok = false;
    QString writtenTo; // the file that holds the block
    QString message;   // for the user when !ok
};

QByteArray exportBlock(const QString& logText);
// "导出数据" CR LF in code page 936: the start of every block.
QByteArray exportBlockPrefix();
// Appends to `path`; false with a reason when the file cannot be opened or written in full.
bool appendBytes(const QString& path, const QByteArray& bytes, QString* reason);
ExportResult exportLogBlock(const QString& logText, const QString& workingDir, const QString& fallbackDir);

} // namespace core
