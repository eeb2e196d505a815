/*
 * Presents a COM port and a named pipe as one SerialLink. open() chooses by the device's name, and
 * the other calls then branch on m_onPipe, to m_serial or to the pipe. Bytes from the pipe gather
 * in m_received, which readAll() and peekAll() hand out at most kReadBufferBytes at a time. Both
 * sources report through this object's own readyRead and lost signals.
 */
#include "serial/windows_serial_link.h"

#include "serial/line_settings.h"

#include <algorithm>

#include <windows.h>

namespace serial {

WindowsSerialLink::WindowsSerialLink(QObject* parent) : SerialLink(parent)
{
    connect(&m_serial, &SerialLink::readyRead, this, &SerialLink::readyRead);
    connect(&m_serial, &SerialLink::lost, this, &SerialLink::lost);
    connect(&m_pipe, &PipeEnd::bytesRead, this, [this](const QByteArray& bytes) {
        // As with QSerialPort's bounded buffer, the reader sees kReadBufferBytes at most; the
        // rest counts as still waiting in the system and follows after a read.
        m_received += bytes;
        Q_EMIT readyRead();
    });
    connect(&m_pipe, &PipeEnd::broken, this, [this](const QString& reason) {
        // Cleared before the signal, so a slot that runs on lost already finds the calls going to
        // m_serial, which open() closed before it attached the pipe.
        m_onPipe = false;
        Q_EMIT lost(reason);
    });
}

WindowsSerialLink::~WindowsSerialLink() = default;

bool WindowsSerialLink::isPipeName(const QString& device)
{
    return device.startsWith(QLatin1String("\\\\.\\pipe\\"), Qt::CaseInsensitive);
}

bool WindowsSerialLink::open(const QString& device, int baudRate, OpenError* error, QString* reason)
{
    // Drops the former port or pipe with its unread bytes, so one source at most is open.
    close();
    m_baudRate = baudRate;
    if (isPipeName(device))
        return openPipe(device, error, reason);
    return m_serial.open(device, baudRate, error, reason);
}

bool WindowsSerialLink::openPipe(const QString& device, OpenError* error, QString* reason)
{
    m_pipeName = device;
    // OPEN_EXISTING joins a pipe its server has already made and creates none; the share mode 0
    // keeps the handle exclusive.
    const HANDLE pipe =
        CreateFileW(reinterpret_cast<const wchar_t*>(device.utf16()), GENERIC_READ | GENERIC_WRITE, 0,
                    nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) {
        // Read at once, since a later system call may overwrite the code.
        const DWORD code = GetLastError();
        if (error)
            *error = code == ERROR_FILE_NOT_FOUND  ? OpenError::NotFound
                     : code == ERROR_PIPE_BUSY     ? OpenError::Busy
                     : code == ERROR_ACCESS_DENIED ? OpenError::Permission
                                                   : OpenError::Other;
        if (reason)
            *reason = QStringLiteral("Windows error %1").arg(code);
        return false;
    }
    m_received.clear();
    // Set before attach(): should broken arrive during that call, its handler's reset of m_onPipe
    // stands.
    m_onPipe = true;
    m_pipe.attach(pipe);
    if (!m_pipe.attached()) { // broken at once
        if (error)
            *error = OpenError::Other;
        return false;
    }
    if (error)
        *error = OpenError::None;
    return true;
}

void WindowsSerialLink::close()
{
    m_pipe.detach();
    m_onPipe = false;
    m_received.clear();
    m_serial.close();
}

bool WindowsSerialLink::isOpen() const
{
    return m_onPipe ? m_pipe.attached() : m_serial.isOpen();
}

QString WindowsSerialLink::device() const
{
    return m_onPipe ? m_pipeName : m_serial.device();
}

bool WindowsSerialLink::setBaudRate(int baudRate)
{
    m_baudRate = baudRate;
    return m_onPipe ? true : m_serial.setBaudRate(baudRate);
}

int WindowsSerialLink::baudRate() const
{
    return m_onPipe ? m_baudRate : m_serial.baudRate();
}

bool WindowsSerialLink::write(const QByteArray& bytes)
{
    if (!m_onPipe)
        return m_serial.write(bytes);
    if (!m_pipe.attached())
        return false;
    m_pipe.write(bytes);
    // True says that the pipe outlived the write, not that the other end has read the bytes.
    return m_pipe.attached();
}

qint64 WindowsSerialLink::bytesAvailable() const
{
    return m_onPipe ? std::min<qint64>(m_received.size(), kReadBufferBytes) : m_serial.bytesAvailable();
}

qint64 WindowsSerialLink::bytesWaitingInSystem() const
{
    if (!m_onPipe)
        return m_serial.bytesWaitingInSystem();
    DWORD waiting = 0;
    if (!m_pipe.attached() || !PeekNamedPipe(m_pipe.handle(), nullptr, 0, nullptr, &waiting, nullptr))
        waiting = 0;
    // With 10 bytes more than kReadBufferBytes gathered, bytesAvailable() gives kReadBufferBytes
    // and this gives 10 plus what PeekNamedPipe counts, which takes nothing out of the pipe.
    return std::max<qint64>(m_received.size() - kReadBufferBytes, 0) + waiting;
}

QByteArray WindowsSerialLink::readAll()
{
    if (!m_onPipe)
        return m_serial.readAll();
    const QByteArray taken = m_received.first(std::min<qsizetype>(m_received.size(), kReadBufferBytes));
    m_received.remove(0, taken.size());
    // The rest has had its bytesRead already, so readyRead is raised again for it; queued, so that
    // a slot calling readAll() is not entered again from within it.
    if (!m_received.isEmpty())
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT readyRead(); }, Qt::QueuedConnection);
    return taken;
}

QByteArray WindowsSerialLink::peekAll()
{
    return m_onPipe ? m_received.first(std::min<qsizetype>(m_received.size(), kReadBufferBytes))
                    : m_serial.peekAll();
}

} // namespace serial
