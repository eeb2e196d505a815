#pragma once
// A file's bytes as a test reads them back: all of it, or nothing when it cannot be opened.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace testing_support {

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace testing_support
