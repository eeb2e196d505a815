#pragma once
// A pseudo terminal for tests of the real serial code: the console opens the slave by its path
// (serial::QtSerialLink); the test reads and writes the master. Waits run the event loop and are
// bounded.

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QString>
#include <QTest>
#include <QTimer>
#include <functional>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace testing_support {

class PtyPair {
public:
    PtyPair()
    {
        int slave = -1;
        char name[128] = {};
        if (openpty(&m_master, &slave, name, nullptr, nullptr) != 0)
            return;
        termios t{};
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
        ::close(slave); // the console opens it by path
        m_path = QString::fromLocal8Bit(name);
        fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
        // A program the test starts must not hold the master open: closing it is the line's end.
        fcntl(m_master, F_SETFD, FD_CLOEXEC);
    }
    ~PtyPair() { closeMaster(); }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ok() const { return m_master >= 0; }
    QString path() const { return m_path; }
    int master() const { return m_master; }

    void closeMaster()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }
    void write(const QByteArray& bytes) { (void)!::write(m_master, bytes.constData(), size_t(bytes.size())); }
    // Everything that has arrived so far, without waiting.
    QByteArray drain()
    {
        QByteArray out;
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n <= 0)
                break;
            out.append(buf, n);
        }
        return out;
    }
    // Reads until `count` bytes have arrived or the time is up, running the event loop.
    QByteArray readExactly(int count, int ms = 3000)
    {
        QByteArray out;
        (void)QTest::qWaitFor( // what has come by then is the answer
            [&] {
                out += drain();
                return out.size() >= count;
            },
            ms);
        return out;
    }
    // Line speed of the slave as the master side sees it.
    speed_t speed() const
    {
        termios t{};
        tcgetattr(m_master, &t);
        return cfgetospeed(&t);
    }

private:
    int m_master = -1;
    QString m_path;
};

} // namespace testing_support
