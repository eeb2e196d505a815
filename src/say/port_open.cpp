#include "say/port_open.h"

#include "serial/stale_lock.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace say {

QStringList portCandidates(const QString& name)
{
#ifdef Q_OS_WIN
    // COMn, or the virtual chip's pipe: the system's own names, nothing to look for.
    return {name};
#endif
    if (name.contains(u'/'))
        return {name};
    const QString dev = QStringLiteral("/dev/") + name;
    const QFileInfo here(name);
    // A link counts as there even when it leads nowhere: the user named it.
    if (here.exists() || here.isSymLink())
        return {name, dev};
    return {dev};
}

PortOpened openPort(serial::SerialLink& link, const QString& name, int baudRate)
{
    PortOpened result;
    QStringList tried; // "PATH (what it said)"
    QString said;
    for (const QString& path : portCandidates(name)) {
        QString reason;
        result.path = path;
        result.ok = link.open(path, baudRate, &result.error, &reason);
        if (result.ok)
            return result;
        // A port another program holds comes back from the serial library as a locking error
        // that reads like a permission problem; say what it is.
        said = result.error == serial::OpenError::Busy
                   ? QCoreApplication::translate("tqx-say", "another program is using it")
                   : reason;
        // Unless that program has ended, and left its lock file where this user may not remove it.
        if (result.error == serial::OpenError::Busy) {
            if (const auto stale = serial::staleLockOf(path))
                said = QCoreApplication::translate("tqx-say",
                                                   "its lock file %1 was left by process %2, which has "
                                                   "ended; remove it (sudo rm %1) and try again")
                           .arg(stale->path, QString::number(stale->pid));
        }
        tried << QStringLiteral("%1 (%2)").arg(path, said);
        if (result.error != serial::OpenError::NotFound)
            break;
    }
    result.message = tried.size() == 1 && result.path == name
                         ? QCoreApplication::translate("tqx-say", "cannot open %1: %2").arg(name, said)
                         : QCoreApplication::translate("tqx-say", "cannot open %1: tried %2")
                               .arg(name, tried.join(QStringLiteral(", ")));
    return result;
}

} // namespace say
