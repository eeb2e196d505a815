#pragma once
// Reader of the code-conversion table file "GBKToBig5AndUnicode.dat" (layout in
// table_layout.h). The file is looked for afresh by every conversion that needs it and read
// whole in one bounded read, so a file added, replaced or removed while the console runs is
// seen at the next conversion, and nothing is ever read past its end.

#include "text/table_layout.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace text {

// Anything larger is not the table (which is 96264 bytes) and is not read at all.
constexpr qint64 kMaxTableFileBytes = 1 << 20;

class ConversionTable {
public:
    enum class Status {
        Ok,      // the file was read; records beyond its end may still be missing
        Missing, // no such file in the folder
        Damaged, // there is one, but it is not a readable file of sensible size
    };

    // Looks for kTableFileName in `dir` and reads at most kTableFileBytes of it.
    static ConversionTable load(const QString& dir);
    // A table from bytes already in memory (a file that is shorter than the full table keeps
    // the records it holds).
    static ConversionTable fromBytes(QByteArray bytes);

    Status status() const { return m_status; }
    // Number of complete records held.
    int recordCount() const { return int(m_bytes.size() / kTableRecordBytes); }
    // Record k, or nothing when it lies beyond the end of what was read.
    std::optional<TableRecord> record(int k) const;

private:
    Status m_status = Status::Missing;
    QByteArray m_bytes;
};

// The folder in which a program in programDir finds the table: beside itself first, as a
// portable build keeps it, then ../share/tqx-console/ relative to its own folder, where the
// package installs it. programDir when neither holds it, so the missing table is told there.
QString tableDir(const QString& programDir);

} // namespace text
