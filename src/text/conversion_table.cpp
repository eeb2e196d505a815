/*
 * Loads the conversion table and looks up its records. tableDir picks a folder, load turns the
 * file there into a status and raw bytes, and record decodes one entry on demand. A short file
 * therefore still loads as Ok, and its gap shows only when a record past the end is asked for.
 */
#include "text/conversion_table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace text {

ConversionTable ConversionTable::load(const QString& dir)
{
    ConversionTable table;
    const QFileInfo info(QDir(dir).filePath(QString::fromLatin1(kTableFileName)));
    if (!info.exists()) {
        table.m_status = Status::Missing;
        return table;
    }
    // Only a regular file is opened: a FIFO of that name would block the open for good, and
    // a directory or device is not the table either.
    table.m_status = Status::Damaged;
    // A file over the full table's size but within this limit passes; only its beginning is read.
    if (!info.isFile() || info.size() > kMaxTableFileBytes)
        return table;
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return table;
    QByteArray bytes = file.read(kTableFileBytes);
    if (file.error() != QFileDevice::NoError)
        return table;
    // Stored only after an error-free read, so a Damaged table holds no records.
    table.m_bytes = std::move(bytes);
    table.m_status = Status::Ok;
    return table;
}

QString tableDir(const QString& programDir)
{
    const QString name = QString::fromLatin1(kTableFileName);
    const QString shared = QDir(programDir).filePath(QStringLiteral("../share/tqx-console"));
    for (const QString& dir : {programDir, shared}) {
        // Existence alone decides, so a damaged table beside the program still wins over the
        // shared one.
        if (QFileInfo::exists(QDir(dir).filePath(name)))
            return QDir::cleanPath(dir);
    }
    return programDir;
}

ConversionTable ConversionTable::fromBytes(QByteArray bytes)
{
    ConversionTable table;
    table.m_status = Status::Ok;
    table.m_bytes = std::move(bytes);
    if (table.m_bytes.size() > kTableFileBytes)
        table.m_bytes.truncate(kTableFileBytes);
    return table;
}

std::optional<TableRecord> ConversionTable::record(int k) const
{
    if (k < 0 || k >= recordCount())
        return std::nullopt;
    const auto* p = reinterpret_cast<const quint8*>(m_bytes.constData()) + qsizetype(k) * kTableRecordBytes;
    // Low byte first on any host: bytes E1 A3 give 0xA3E1.
    return TableRecord{quint16(p[1] << 8 | p[0]), quint16(p[3] << 8 | p[2])};
}

} // namespace text
