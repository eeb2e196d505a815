#pragma once
// The lock by which one console at a time owns a folder's journal: a lock file whose lock the
// system holds for the owner and lets go when the owner ends in any way (closed, killed, the
// power lost). Whatever a lock file holds (the owner's process id, nothing after a power loss,
// garbage) it is taken over when no running process holds its lock.

#include <QString>

namespace core {

class FolderLock {
public:
    enum class Result { Owned, Busy, Failed };

    FolderLock() = default;
    ~FolderLock(); // releases
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Busy: a running process holds it. Failed: the file cannot be used (reason says why).
    Result acquire(const QString& path, QString* reason);
    void release(); // removes the lock file
    bool isOwned() const { return m_fd >= 0; }

private:
    QString m_path;
    int m_fd = -1;
};

} // namespace core
