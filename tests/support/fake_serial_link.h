#pragma once
// A serial link in memory: records what is written, opens only the devices it is told exist,
// and lets a test deliver received bytes or take the device away.

#include "serial/serial_link.h"

#include <QMap>
#include <QSet>

namespace testing_support {

class FakeSerialLink : public serial::SerialLink {
public:
    QSet<QString> devices;                     // the devices that can be opened
    QMap<QString, serial::OpenError> refusing; // devices that are there and refuse, and how
    // One entry for each accepted write, so a test can check how the bytes were split; written()
    // joins them and loses the boundaries.
    QList<QByteArray> writes;
    QByteArray received;
    int opens = 0;

    bool open(const QString& device, int baudRate, serial::OpenError* error, QString* reason) override
    {
        m_device = device;
        m_baud = baudRate;
        if (refusing.contains(device)) {
            if (error)
                *error = refusing.value(device);
            if (reason)
                *reason = QStringLiteral("Permission error while locking the device");
            return false;
        }
        if (!devices.contains(device)) {
            if (error)
                *error = serial::OpenError::NotFound;
            if (reason)
                *reason = QStringLiteral("No such file or directory");
            return false;
        }
        ++opens;
        m_open = true;
        return true;
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    QString device() const override { return m_device; }
    bool setBaudRate(int baudRate) override
    {
        m_baud = baudRate;
        return true;
    }
    int baudRate() const override { return m_baud; }
    bool write(const QByteArray& bytes) override
    {
        if (!m_open)
            return false;
        writes << bytes;
        return true;
    }
    qint64 bytesAvailable() const override { return received.size(); }
    QByteArray readAll() override
    {
        QByteArray out;
        out.swap(received);
        return out;
    }

    QByteArray peekAll() override { return received; }

    QByteArray written() const
    {
        QByteArray all;
        for (const QByteArray& w : writes)
            all += w;
        return all;
    }
    void deliver(const QByteArray& bytes)
    {
        // The bytes must be in the buffer before the signal, because a directly connected slot
        // reads them during the emit.
        received += bytes;
        Q_EMIT readyRead();
    }
    void vanish()
    {
        // The link is closed and the device forgotten before the signal, so a slot that tries to
        // reopen it at once is refused until the test inserts the device again.
        m_open = false;
        devices.remove(m_device);
        Q_EMIT lost(QStringLiteral("device removed"));
    }

private:
    QString m_device;
    int m_baud = 9600;
    bool m_open = false;
};

} // namespace testing_support
