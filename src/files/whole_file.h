#pragma once
// Reading a file that must be a regular file: whatever else has taken its name (a FIFO, a
// device, a folder) is refused without ever blocking on it, and a file larger than the caller's
// limit is not read at all.

#include <QByteArray>
#include <QString>

namespace core {

// What a path names instead of a regular file. The callers word a whole sentence for each:
// the kind is never a word dropped into another sentence.
enum class FileKind { Folder, Fifo, CharacterDevice, BlockDevice, Socket, Other };
constexpr int kFileKinds = 6;

struct WholeFileRead {
    enum class Status {
        Read,       // bytes holds the whole file
        Created,    // it did not exist and was created empty
        NotRegular, // kind names what it is instead
        TooLarge,   // size holds its size, beyond the limit
        Failed,     // reason says why (it could be neither read nor created)
    };
    Status status = Status::Failed;
    QByteArray bytes;
    qint64 size = 0;
    FileKind kind = FileKind::Other;
    QString reason;
};

// Reads `path` whole when it is a regular file of at most `limit` bytes; a link is followed to
// what it names. When nothing has that name and createMissing holds, creates it empty (never
// through a dangling link).
WholeFileRead readWholeFile(const QString& path, qint64 limit, bool createMissing);

} // namespace core
