#pragma once
// Saving the whole work log to a file the user names, in code page 936 as LOG.txt holds it or
// in UTF-8. The log as it stood when the save began goes out a chunk of the store at a time
// (each step converts and writes one, so a caller can let events in between), into a temporary
// file beside the named one that takes its place only when all of it is written and synced: a
// failed save leaves the named file as it was.

#include "log/log_store.h"

#include <QList>
#include <QSaveFile>
#include <QString>

namespace core {

class LogSave {
public:
    enum class Encoding { CodePage936, Utf8 };

    LogSave(const LogStore& store, const QString& path, Encoding encoding);
    // false: error() says why.
    bool open();
    // Writes the next piece; true while more remains.
    bool step();
    bool failed() const { return !m_error.isEmpty(); }
    // All written: the file takes the name. false: error() says why.
    bool commit();
    // The save ends unfinished; the named file stays as it was.
    void cancel();
    const QString& error() const { return m_error; }
    const QString& path() const { return m_path; }

private:
    void fail(const QString& reason);

    QList<QByteArray> m_chunks; // shared with the store: no copy unless the store changes them
    QString m_path;
    Encoding m_encoding;
    QSaveFile m_file;
    qsizetype m_next = 0;
    QString m_error;
};

} // namespace core
