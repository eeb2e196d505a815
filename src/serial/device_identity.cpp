#include "serial/device_identity.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>

namespace serial {

namespace {

// The USB port a tty hangs from: the last "bus-port.port…" folder on its device path in sysfs.
QString usbPortOf(const QString& portName)
{
#ifdef Q_OS_LINUX
    static const QRegularExpression usbPortFolder(QStringLiteral("^\\d+-\\d+(\\.\\d+)*$"));
    const QString devicePath =
        QFileInfo(QStringLiteral("/sys/class/tty/%1/device").arg(portName)).canonicalFilePath();
    const QStringList folders = devicePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (auto it = folders.rbegin(); it != folders.rend(); ++it)
        if (usbPortFolder.match(*it).hasMatch())
            return *it;
#else
    Q_UNUSED(portName);
#endif
    return QString();
}

} // namespace

bool sameDevice(const DeviceIdentity& was, const DeviceIdentity& now)
{
    if (!was.checkable() || !now.checkable())
        return false;
    if (was.vendorId != now.vendorId || was.productId != now.productId)
        return false;
    if (!was.serialNumber.isEmpty() || !now.serialNumber.isEmpty())
        return was.serialNumber == now.serialNumber;
    return was.usbPort == now.usbPort;
}

bool portPresent(const QString& path)
{
#ifdef Q_OS_WIN
    // COMn is no file: the system's list of ports says whether it is there.
    return !QSerialPortInfo(path).isNull();
#else
    return QFileInfo::exists(path);
#endif
}

DeviceIdentity identifyDevice(const QString& path)
{
    DeviceIdentity identity;
#ifdef Q_OS_WIN
    const QString location = QSerialPortInfo(path).systemLocation();
#else
    const QString location = QFileInfo(path).canonicalFilePath();
#endif
    if (location.isEmpty())
        return identity;
#ifdef Q_OS_LINUX
    // Only a tty that hangs from a USB port can be a USB adapter; for any other (a pseudo
    // terminal, a built-in port) the listing of every port, tens of milliseconds, is spared.
    if (usbPortOf(QFileInfo(location).fileName()).isEmpty())
        return identity;
#endif
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        if (info.systemLocation() != location)
            continue;
        if (!info.hasVendorIdentifier() || !info.hasProductIdentifier())
            break;
        identity.usb = true;
        identity.vendorId = info.vendorIdentifier();
        identity.productId = info.productIdentifier();
        identity.serialNumber = info.serialNumber();
        identity.usbPort = usbPortOf(info.portName());
        break;
    }
    return identity;
}

} // namespace serial
