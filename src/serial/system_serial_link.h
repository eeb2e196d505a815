#pragma once
// The serial link the programs open their ports with: QSerialPort on Debian (the virtual chip's
// pseudo terminal is a serial device there), and on Windows QSerialPort for COMn with the
// virtual chip's named pipe beside it (windows_serial_link.h).

#include <QtGlobal>

#ifdef Q_OS_WIN
#include "serial/windows_serial_link.h"
namespace serial {
using SystemSerialLink = WindowsSerialLink;
}
#else
#include "serial/qt_serial_link.h"
namespace serial {
using SystemSerialLink = QtSerialLink;
}
#endif
