/*
 * Gives the port numbers their devices. build() sorts the system's ports into USB adapters and
 * others, deals them out in that order to the numbers without an explicit mapping, and lays the
 * explicit ones on top; on Windows number n starts as COMn instead. systemPorts() and
 * parseOption() supply what build() takes in, and device() looks up the result.
 */
#include "serial/port_map.h"

#include "serial/line_settings.h"

#include <QRegularExpression>
#include <QSerialPortInfo>
#include <algorithm>

namespace serial {

namespace {

bool isUsbAdapter(const QString& location)
{
    return location.contains(QLatin1String("ttyUSB")) || location.contains(QLatin1String("ttyACM"));
}

} // namespace

PortMap PortMap::build(const QStringList& systemPorts, const QMap<int, QString>& explicitPorts)
{
    PortMap map;
#ifdef Q_OS_WIN
    for (int n = 1; n <= kPortCount; ++n)
        map.m_devices[n] = QStringLiteral("COM%1").arg(n);
#else
    QStringList usb, other;
    for (const QString& port : systemPorts)
        (isUsbAdapter(port) ? usb : other) << port;
    // Name order with numbers compared as numbers: ttyUSB2 before ttyUSB10.
    auto natural = [](const QString& a, const QString& b) {
        // The lazy first group leaves the whole run of final digits to the second: ttyUSB10 splits
        // into ttyUSB and 10.
        static const QRegularExpression tail(QStringLiteral("^(.*?)(\\d+)$"));
        const auto ma = tail.match(a), mb = tail.match(b);
        if (ma.hasMatch() && mb.hasMatch() && ma.captured(1) == mb.captured(1))
            return ma.captured(2).toLongLong() < mb.captured(2).toLongLong();
        return a < b;
    };
    std::sort(usb.begin(), usb.end(), natural);
    std::sort(other.begin(), other.end(), natural);
    const QStringList ordered = usb + other;
    QStringList explicitDevices = explicitPorts.values();
    int next = 0;
    for (int n = 1; n <= kPortCount; ++n) {
        // A number mapped explicitly uses up no device: with COM1=ttyUSB1 and the ports ttyUSB0,
        // ttyUSB1 and ttyS0, COM2 gets ttyUSB0 and COM3 gets ttyS0.
        if (explicitPorts.contains(n))
            continue;
        // A device that an explicit mapping names is not given out twice.
        while (next < ordered.size() && explicitDevices.contains(ordered[next]))
            ++next;
        if (next < ordered.size())
            map.m_devices[n] = ordered[next++];
    }
#endif
    for (auto it = explicitPorts.begin(); it != explicitPorts.end(); ++it)
        map.m_devices[it.key()] = it.value();
    return map;
}

QStringList PortMap::systemPorts()
{
    QStringList out;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        out << info.systemLocation();
    return out;
}

QString PortMap::device(int portNumber) const
{
    // A number without a device yields an empty string, and the lookup adds no entry.
    return m_devices.value(portNumber);
}

bool PortMap::parseOption(const QString& option, int* portNumber, QString* device)
{
    static const QRegularExpression pattern(QStringLiteral("^COM(\\d{1,2})=(.+)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto match = pattern.match(option);
    if (!match.hasMatch())
        return false;
    const int n = match.captured(1).toInt();
    // The pattern lets 0 to 99 through; on failure neither output is written.
    if (n < 1 || n > kPortCount)
        return false;
    *portNumber = n;
    *device = match.captured(2);
    return true;
}

} // namespace serial
