#pragma once
// A pseudo terminal as a serial port, opened without the serial library. QSerialPort takes a
// lock file for every port in the system's lock folder (/run/lock/LCK..pts_N), and one left by a
// killed process of another user bars that pty number for everyone else: the system hands pty
// numbers out again, so a user's own virtual chip could not be opened. A pseudo terminal is
// private to the program that made it; its device lock (flock, taken by QtSerialLink) is all the
// locking it needs.
//
// Reads go into a buffer of a bounded size; while it is full nothing more is read, and what is
// left waits in the system (bytesWaitingInSystem), as with QSerialPort's read buffer. Writes that
// the terminal does not take at once are kept and written as it drains; bytesWritten tells, from
// the event loop, what the terminal has taken.

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>

class QSocketNotifier;

namespace serial {

class PtyPort : public QIODevice {
    Q_OBJECT
public:
    explicit PtyPort(QObject* parent = nullptr);
    ~PtyPort() override;

    // The device (after links are followed) is a pseudo terminal's far end.
    static bool isPseudoTerminal(const QString& device);

    // Opens raw, 8N1 at `baudRate`, for reading and writing or for reading only (a tap that must
    // never put a byte on the line); the system's reason when it fails.
    bool open(const QString& device, int baudRate, QString* reason, OpenMode mode = QIODevice::ReadWrite);
    void close() override;
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    qint64 bytesToWrite() const override { return m_out.size(); } // kept until the terminal takes it

    int handle() const { return m_fd; }
    bool setBaudRate(int baudRate);
    void setReadBufferSize(qint64 bytes) { m_readLimit = bytes; }
    void clear(); // drops what is unread and unwritten, here and in the system

Q_SIGNALS:
    // The other end went away (its master closed) or the device failed: the port is closed.
    void lost(const QString& reason);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool open(OpenMode mode) override { return QIODevice::open(mode); }
    void readMore();
    void writeMore();
    void fail(int error);

    int m_fd = -1;
    QByteArray m_in;
    QByteArray m_out;
    qint64 m_readLimit = 0; // 0: no limit
    std::unique_ptr<QSocketNotifier> m_readable;
    std::unique_ptr<QSocketNotifier> m_writable;
};

} // namespace serial
