/*
 * Stands in for the pseudo terminal port where there is none: the check says no to every device,
 * so a caller that asks it first turns to the serial library, and open() fails without filling in
 * a reason.
 */
#include "serial/pty_port.h"

#include <QSocketNotifier>

// No pseudo terminals here: every port is opened through the serial library.

namespace serial {

PtyPort::PtyPort(QObject* parent) : QIODevice(parent) {}

PtyPort::~PtyPort() = default;

bool PtyPort::isPseudoTerminal(const QString&)
{
    return false;
}

bool PtyPort::open(const QString&, int, QString*, OpenMode)
{
    return false;
}

void PtyPort::close()
{
    QIODevice::close();
}

bool PtyPort::setBaudRate(int)
{
    return false;
}

void PtyPort::clear() {}

qint64 PtyPort::bytesAvailable() const
{
    return QIODevice::bytesAvailable();
}

qint64 PtyPort::readData(char*, qint64)
{
    return -1;
}

qint64 PtyPort::writeData(const char*, qint64)
{
    return -1;
}

void PtyPort::readMore() {}

void PtyPort::writeMore() {}

void PtyPort::fail(int) {}

} // namespace serial
