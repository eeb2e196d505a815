#include "serial/qt_serial_link.h"

#include "serial/line_settings.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <sys/file.h>
#include <sys/ioctl.h>
#endif

namespace serial {

namespace {

// What keeps a serial port from opening, from what the library said.
OpenError openErrorOf(QSerialPort::SerialPortError error, const QString& device)
{
    const QFileInfo node(device);
#ifdef Q_OS_UNIX
    // A device that is not there is not found, whatever the library says: it takes its lock file
    // before it looks for the device, and that lock may be held at that moment by another
    // program trying the same name.
    if (!node.exists())
        return OpenError::NotFound;
#endif
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return OpenError::NotFound;
    case QSerialPort::PermissionError:
        // QSerialPort reports a port held by another program (its lock file) as a permission
        // error too; the device node's access bits tell the two apart.
        return node.exists() && !node.isWritable() ? OpenError::Permission : OpenError::Busy;
    default:
        return device.isEmpty() || !node.exists() ? OpenError::NotFound : OpenError::Other;
    }
}

} // namespace

QtSerialLink::QtSerialLink(QObject* parent, PseudoTerminals ptys) : SerialLink(parent), m_ptys(ptys)
{
    connect(&m_port, &QSerialPort::readyRead, this, &SerialLink::readyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &QtSerialLink::onError);
    connect(&m_pty, &QIODevice::readyRead, this, &SerialLink::readyRead);
    connect(&m_pty, &PtyPort::lost, this, [this](const QString& reason) { Q_EMIT lost(reason); });
}

QtSerialLink::~QtSerialLink()
{
    closeDevice();
}

void QtSerialLink::closeDevice()
{
    if (m_port.isOpen())
        m_port.close();
    m_port.clearError();
    m_pty.close();
}

int QtSerialLink::handle() const
{
#ifdef Q_OS_UNIX
    return m_io == &m_pty ? m_pty.handle() : int(m_port.handle());
#else
    return -1;
#endif
}

bool QtSerialLink::open(const QString& device, int baudRate, OpenError* error, QString* reason)
{
    closeDevice();
    m_device = device;
    m_baudRate = baudRate;
    // A pseudo terminal takes no lock file in the system's lock folder (pty_port.h); its device
    // lock below is the same as a serial port's.
    if (m_ptys == PseudoTerminals::ByHand && PtyPort::isPseudoTerminal(device)) {
        m_io = &m_pty;
        QString failure;
        if (!m_pty.open(device, baudRate, &failure)) {
            if (error)
                *error = OpenError::Other;
            if (reason)
                *reason = failure;
            return false;
        }
        if (const QString held = lockDevice(); !held.isEmpty()) {
            m_pty.close();
            if (error)
                *error = OpenError::Busy;
            if (reason)
                *reason = held;
            return false;
        }
        m_pty.setReadBufferSize(kReadBufferBytes);
        m_pty.clear();
        if (error)
            *error = OpenError::None;
        return true;
    }
    m_io = &m_port;
    // The device itself, not the name it was reached by: the serial library's lock file is
    // named after the port, so a link of another name would get a lock of its own.
    const QString real = QFileInfo(device).canonicalFilePath();
    m_port.setPortName(real.isEmpty() ? device : real);
    m_port.setBaudRate(baudRate);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    // Bytes left unread (replies not interpreted, a flooding chip) stay bounded.
    m_port.setReadBufferSize(kReadBufferBytes);
    if (m_port.open(QIODevice::ReadWrite)) {
        if (const QString held = lockDevice(); !held.isEmpty()) {
            m_port.close();
            m_port.clearError();
            if (error)
                *error = OpenError::Busy;
            if (reason)
                *reason = held;
            return false;
        }
        m_port.clear();
        if (error)
            *error = OpenError::None;
        return true;
    }
    const OpenError kind = openErrorOf(m_port.error(), device);
    if (error)
        *error = kind;
    if (reason)
        *reason = m_port.errorString();
    m_port.clearError();
    return false;
}

QString QtSerialLink::lockDevice()
{
#ifdef Q_OS_UNIX
    // Every program of the project holds its device with flock: whatever name another one
    // opened it by (a link, /dev/serial/by-id), the lock is on the device, and also root
    // cannot take it twice. Released when the port is closed.
    if (::flock(handle(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return QString::fromLocal8Bit(std::strerror(EWOULDBLOCK));
#endif
    return QString();
}

void QtSerialLink::close()
{
    closeDevice();
}

bool QtSerialLink::setBaudRate(int baudRate)
{
    m_baudRate = baudRate;
    if (!m_io->isOpen())
        return true;
    return m_io == &m_pty ? m_pty.setBaudRate(baudRate) : m_port.setBaudRate(baudRate);
}

qint64 QtSerialLink::bytesWaitingInSystem() const
{
#ifdef Q_OS_UNIX
    int waiting = 0;
    if (m_io->isOpen() && ::ioctl(handle(), FIONREAD, &waiting) == 0)
        return waiting;
#endif
    return 0;
}

bool QtSerialLink::write(const QByteArray& bytes)
{
    if (!m_io->isOpen())
        return false;
    if (m_io->write(bytes) != bytes.size()) {
        loseDevice(m_io->errorString());
        return false;
    }
    return true;
}

void QtSerialLink::onError(QSerialPort::SerialPortError error)
{
    // A vanished device (adapter unplugged, pseudo terminal master closed) makes QSerialPort
    // report ReadError or ResourceError over and over, thousands of times a second: the first
    // one closes the port, which stops the stream.
    switch (error) {
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
        if (m_port.isOpen())
            loseDevice(m_port.errorString());
        break;
    default:
        break;
    }
}

void QtSerialLink::loseDevice(const QString& reason)
{
    if (!m_io->isOpen())
        return;
    closeDevice();
    Q_EMIT lost(reason);
}

} // namespace serial
