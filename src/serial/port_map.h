#pragma once
// Which device each entry "COM1" .. "COM20" of the port list stands for.
//
// On Windows COMn is COMn. Elsewhere an explicit mapping (the --port COMn=DEVICE option) wins;
// the other entries take the serial ports that the system reports at start-up, USB adapters
// (ttyUSB, ttyACM) first, each group in name order. An entry without a device maps to nothing
// and opening it fails like a missing port.

#include <QMap>
#include <QString>
#include <QStringList>

namespace serial {

class PortMap {
public:
    // systemPorts: system locations of the ports present (for example "/dev/ttyUSB0").
    static PortMap build(const QStringList& systemPorts, const QMap<int, QString>& explicitPorts);
    // The ports that QSerialPortInfo reports now.
    static QStringList systemPorts();

    QString device(int portNumber) const; // empty when the entry stands for nothing
    void set(int portNumber, const QString& device) { m_devices[portNumber] = device; }

    // Parses "COMn=DEVICE"; false when malformed or n is outside 1..20.
    static bool parseOption(const QString& option, int* portNumber, QString* device);

private:
    QMap<int, QString> m_devices;
};

} // namespace serial
