#pragma once

#include "serial/pty_port.h"
#include "serial/serial_link.h"

#include <QSerialPort>

namespace serial {

class QtSerialLink : public SerialLink {
    Q_OBJECT
public:
    // How a pseudo terminal is opened: by hand, with no lock file in the system's lock folder
    // (pty_port.h), or as a serial port is, through the serial library and its lock file, so
    // that the library's own path runs on a real device node where no serial port is at hand.
    enum class PseudoTerminals { ByHand, AsSerialPorts };

    explicit QtSerialLink(QObject* parent = nullptr, PseudoTerminals ptys = PseudoTerminals::ByHand);
    ~QtSerialLink() override;

    bool open(const QString& device, int baudRate, OpenError* error, QString* reason) override;
    void close() override;
    bool isOpen() const override { return m_io->isOpen(); }
    QString device() const override { return m_device; }
    bool setBaudRate(int baudRate) override;
    int baudRate() const override { return m_baudRate; }
    bool write(const QByteArray& bytes) override;
    qint64 bytesAvailable() const override { return m_io->bytesAvailable(); }
    QByteArray readAll() override { return m_io->readAll(); }
    QByteArray peekAll() override { return m_io->peek(m_io->bytesAvailable()); }
    qint64 bytesWaitingInSystem() const override;

private:
    void onError(QSerialPort::SerialPortError error);
    // Takes the lock on the opened device; what the system said when another holds it.
    QString lockDevice();
    void loseDevice(const QString& reason);
    int handle() const;
    void closeDevice();

    QSerialPort m_port;        // a serial port, through the serial library (and its lock file)
    PtyPort m_pty;             // a pseudo terminal, opened by hand
    QIODevice* m_io = &m_port; // the one in use
    PseudoTerminals m_ptys;
    QString m_device;
    int m_baudRate = 9600;
};

} // namespace serial
