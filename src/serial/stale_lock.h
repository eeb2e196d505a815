#pragma once
// The serial library locks a port with a file in the system's lock folder, named after the port
// (/run/lock/LCK..ttyUSB0) and holding its holder's process id. A program that was killed leaves
// its lock behind; the library takes it over when it may remove it, but a lock that another user
// left in the shared folder stays, and the port reads as taken. Such a lock is found here, with
// the process that left it, so that the user can be told how to clear it.

#include <QString>
#include <QStringList>
#include <optional>

namespace serial {

struct StaleLock {
    QString path;   // the lock file
    qint64 pid = 0; // the process that left it, which has ended
};

// The lock folders the serial library may use, in its order of preference.
QStringList lockFolders();

// The lock of `device` in the first of `folders` that has one, when the process it names is
// gone; nothing when there is no lock, or its holder still runs.
std::optional<StaleLock> staleLockOf(const QString& device, const QStringList& folders = lockFolders());

} // namespace serial
