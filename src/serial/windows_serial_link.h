#pragma once
// Windows: a serial link that is QSerialPort for the system's ports (COMn) and, for a device
// named \\.\pipe\..., the client end of a named pipe: the virtual chip's line, which Windows has
// no pseudo terminal for. Its baud rate is kept and means nothing to the pipe.

#include "serial/pipe_end_win.h"
#include "serial/qt_serial_link.h"

namespace serial {

class WindowsSerialLink : public SerialLink {
    Q_OBJECT
public:
    explicit WindowsSerialLink(QObject* parent = nullptr);
    ~WindowsSerialLink() override;

    static bool isPipeName(const QString& device);

    bool open(const QString& device, int baudRate, OpenError* error, QString* reason) override;
    void close() override;
    bool isOpen() const override;
    QString device() const override;
    bool setBaudRate(int baudRate) override;
    int baudRate() const override;
    bool write(const QByteArray& bytes) override;
    qint64 bytesAvailable() const override;
    qint64 bytesWaitingInSystem() const override;
    QByteArray readAll() override;
    QByteArray peekAll() override;

private:
    bool openPipe(const QString& device, OpenError* error, QString* reason);

    QtSerialLink m_serial;
    PipeEnd m_pipe;
    bool m_onPipe = false;
    QString m_pipeName;
    int m_baudRate = 9600;
    QByteArray m_received;
};

} // namespace serial
