#pragma once
// A regular file by its path, for LOG.txt and its journal. Opening never blocks and never opens
// anything but a regular file: a FIFO, a device or a folder where a file is meant is refused
// before it is opened, and so is a link where the caller says so (a symbolic link, or a file
// with more than one name). Every failure comes with the system's own reason ("No space left on
// device"), never a generic one; a refusal with a reason in the window's language ("是符号链接，
// 不跟随") and what was refused, for a caller that words a whole sentence of its own for each.
//
// Fault tests can tell the layer how much space is left on the disk and whether removing a file
// fails; the real disk is not touched by that.

#include <QByteArray>
#include <QString>
#include <optional>

namespace core {

class RegularFile {
public:
    enum class Links { Follow, Refuse };
    // Appending: every write goes to the end, also when another program appends meanwhile.
    enum class Writes { AtOffsets, Appending };
    // What the path held instead of a regular file of its own.
    enum class Refusal { None, SymbolicLink, Folder, NotRegular, HardLink };
    static constexpr int kRefusals = 5;

    // Opens for reading and writing, creating the file when it is missing.
    static RegularFile open(const QString& path, Links links, Writes writes = Writes::AtOffsets);
    static bool remove(const QString& path, QString* reason);

    RegularFile() = default;
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    bool isOpen() const { return m_fd >= 0; }
    bool created() const { return m_created; }                  // the open made the file
    bool refused() const { return m_refusal != Refusal::None; } // the path holds something else
    Refusal refusal() const { return m_refusal; }
    QString reason() const { return m_reason; } // of the last failure

    qint64 size();
    // Reads up to `length` bytes at `offset`; fewer at the end of the file; empty on a failure.
    QByteArray readAt(qint64 offset, qint64 length);
    bool writeAt(qint64 offset, const QByteArray& bytes); // all of them, or false (AtOffsets)
    bool append(const QByteArray& bytes);                 // all of them, or false (Appending)
    bool truncate(qint64 length);
    bool sync(); // the data reaches the disk
    void close();

    // Simulated faults, for tests.
    struct Faults {
        std::optional<qint64> freeSpace; // bytes that can still be written
        bool removeFails = false;
    };
    static void simulate(const Faults& faults);

private:
    bool fail();
    void refuse(Refusal refusal);
    bool write(const QByteArray& bytes, qint64 offset);

    int m_fd = -1;
    bool m_created = false;
    Refusal m_refusal = Refusal::None;
    QString m_reason;
};

} // namespace core
