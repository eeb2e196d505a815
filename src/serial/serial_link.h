#pragma once
// The serial link as the controller sees it: open a device, write bytes, hear of received bytes.
// The real one wraps QSerialPort; the virtual chip sits behind a pseudo terminal, so it is
// reached through the real one too.

#include <QByteArray>
#include <QObject>
#include <QString>

namespace serial {

enum class OpenError { None, NotFound, Busy, Permission, Other };

class SerialLink : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SerialLink() override = default;

    virtual bool open(const QString& device, int baudRate, OpenError* error, QString* reason) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual QString device() const = 0;
    virtual bool setBaudRate(int baudRate) = 0;
    virtual int baudRate() const = 0;
    virtual bool write(const QByteArray& bytes) = 0;
    virtual qint64 bytesAvailable() const = 0;
    // Bytes the system has received for the port and not yet handed over (a busy console may
    // run late): a burst does not end while the line still holds some of it.
    virtual qint64 bytesWaitingInSystem() const { return 0; }
    virtual QByteArray readAll() = 0;
    // The received bytes not yet read, left in place to be read.
    virtual QByteArray peekAll() = 0;

Q_SIGNALS:
    void readyRead();
    // The device went away or failed while open (unplugged adapter, closed pseudo terminal,
    // failed write). Emitted once; the link is closed by then.
    void lost(const QString& reason);
};

} // namespace serial
