// Windows has no pseudo terminal: the virtual chip listens on a named pipe of its own
// (\\.\pipe\tqx-chip-PID-N), which the programs' serial link opens in place of a COM port
// (serial/windows_serial_link.h). A virtual COM pair would need a kernel driver, which neither a
// user's machine nor Wine has; a pipe needs nothing installed. One client at a time, as a serial
// line has: when it closes its end the chip listens again for the next, as the pty's slave can
// be opened again. While nobody is connected, what the chip sends is dropped (a console clears
// what waits on its port when it opens it). Everything runs on the event loop: the connection,
// reads and writes are overlapped and seen by notifiers.

#include "sim/pty_chip.h"

#include "serial/pipe_end_win.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWinEventNotifier>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>

#include <windows.h>

namespace sim {

namespace {

std::atomic<int> g_pipeNumber{0};
constexpr DWORD kPipeBufferBytes = 64 * 1024;
constexpr int kUnsetLineBaud = 38400;

QString windowsError(const char* what, DWORD error)
{
    return QStringLiteral("%1: Windows error %2").arg(QLatin1String(what)).arg(error);
}

} // namespace

// The listening instance and the connected client's end.
struct PipeLine {
    HANDLE listening = INVALID_HANDLE_VALUE; // an instance waiting for its client
    OVERLAPPED connectOverlapped{};
    std::unique_ptr<QWinEventNotifier> connected;
    std::unique_ptr<serial::PipeEnd> end; // attached while a client is there
    bool first = true;

    ~PipeLine()
    {
        connected.reset();
        if (listening != INVALID_HANDLE_VALUE) {
            CancelIo(listening);
            DWORD n = 0;
            GetOverlappedResult(listening, &connectOverlapped, &n, TRUE);
            CloseHandle(listening);
        }
        end.reset();
        if (connectOverlapped.hEvent)
            CloseHandle(connectOverlapped.hEvent);
    }
};

namespace {

// A new instance of the pipe, waiting for a client; false with the reason when Windows refuses.
bool listen(PtyChip* chip, PipeLine& line, const QString& name, QString* error,
            const std::function<void()>& onConnected)
{
    const DWORD openMode =
        PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (line.first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
    line.listening =
        CreateNamedPipeW(reinterpret_cast<const wchar_t*>(name.utf16()), openMode,
                         PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                         kPipeBufferBytes, kPipeBufferBytes, 0, nullptr);
    if (line.listening == INVALID_HANDLE_VALUE) {
        if (error)
            *error = windowsError("CreateNamedPipe", GetLastError());
        return false;
    }
    line.first = false;
    ResetEvent(line.connectOverlapped.hEvent);
    if (ConnectNamedPipe(line.listening, &line.connectOverlapped) || GetLastError() == ERROR_PIPE_CONNECTED) {
        QMetaObject::invokeMethod(chip, onConnected, Qt::QueuedConnection);
        return true;
    }
    if (GetLastError() != ERROR_IO_PENDING) {
        if (error)
            *error = windowsError("ConnectNamedPipe", GetLastError());
        CloseHandle(line.listening);
        line.listening = INVALID_HANDLE_VALUE;
        return false;
    }
    line.connected->setEnabled(true);
    return true;
}

} // namespace

bool PtyChip::open(QString* error)
{
    if (isOpen()) {
        if (error)
            *error = QStringLiteral("already open");
        return false;
    }
    auto line = std::make_shared<PipeLine>();
    line->connectOverlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    line->connected = std::make_unique<QWinEventNotifier>(line->connectOverlapped.hEvent);
    line->connected->setEnabled(false);
    line->end = std::make_unique<serial::PipeEnd>();
    const QString name =
        QStringLiteral("\\\\.\\pipe\\tqx-chip-%1-%2").arg(GetCurrentProcessId()).arg(g_pipeNumber++);

    PipeLine* l = line.get();
    // A client has connected: its end reads and writes from now on.
    const auto onConnected = [this, l] {
        l->connected->setEnabled(false);
        const HANDLE client = std::exchange(l->listening, INVALID_HANDLE_VALUE);
        if (client == INVALID_HANDLE_VALUE)
            return;
        l->end->attach(client);
        writeMaster();
    };
    connect(line->connected.get(), &QWinEventNotifier::activated, this, [l, onConnected] {
        DWORD n = 0;
        if (GetOverlappedResult(l->listening, &l->connectOverlapped, &n, FALSE))
            onConnected();
    });
    connect(line->end.get(), &serial::PipeEnd::bytesRead, this, [this](const QByteArray& bytes) {
        const int baud = lineBaudRate();
        putOnLine(m_inbound, m_inboundFreeNs, bytes, baud, m_baud > 0 ? m_baud : baud);
        readMaster();
    });
    connect(line->end.get(), &serial::PipeEnd::bytesWritten, this, &PtyChip::writeMaster);
    // The client closed its end: the chip waits for the next one, as a pty waits for its next
    // opener.
    connect(line->end.get(), &serial::PipeEnd::broken, this, [this, l, name, onConnected] {
        QString reason;
        if (!listen(this, *l, name, &reason, onConnected))
            fail();
    });
    if (!listen(this, *line, name, error, onConnected))
        return false;
    m_line = line;
    m_master = 0; // open
    m_slavePath = name;
    m_chip.powerOn(chipNowMs());
    pump();
    return true;
}

// A pipe has no speed: its bytes take the time of the speed a terminal has before anyone sets it.
int PtyChip::lineBaudRate() const
{
    return kUnsetLineBaud;
}

// What arrived is on the line (above); what has crossed it reaches the chip.
void PtyChip::readMaster()
{
    deliverInbound();
    step();
}

void PtyChip::writeMaster()
{
    auto* line = static_cast<PipeLine*>(m_line.get());
    if (!line || !line->end->attached()) {
        m_unsent.clear(); // nobody to read it
        return;
    }
    const qint64 room = kMaxUnsentBytes - line->end->pendingWrite();
    if (room <= 0 || m_unsent.isEmpty())
        return;
    // Out of m_unsent before the write, which may lead back here.
    const qsizetype n = qsizetype(std::min<qint64>(room, m_unsent.size()));
    const QByteArray out = m_unsent.first(n);
    m_unsent.remove(0, n);
    line->end->write(out);
}

void PtyChip::releaseDevice()
{
    m_deadlineTimer->stop();
    if (m_voice)
        m_voice->perform({VoiceCommand::Kind::Stop, 0, {}, 0});
    if (auto* line = static_cast<PipeLine*>(m_line.get())) {
        // Given up from inside one of the line's own signals too: it stops at once and goes when
        // the loop is back.
        line->connected->setEnabled(false);
        line->end->disconnect(this);
        line->end->detach();
        if (QCoreApplication* app = QCoreApplication::instance())
            QTimer::singleShot(0, app, [keep = std::move(m_line)] {});
        m_line.reset();
    }
    m_master = -1;
    m_slavePath.clear();
    m_unsent.clear();
    m_inbound.clear();
    m_outbound.clear();
    m_inboundFreeNs = m_outboundFreeNs = 0;
}

void PtyChip::armDeadline(qint64 realNs)
{
    const double realMs = std::ceil(double(realNs) / 1e6);
    m_deadlineTimer->start(int(std::clamp(realMs, 0.0, double(INT_MAX))));
}

void PtyChip::disarmDeadline()
{
    m_deadlineTimer->stop();
}

} // namespace sim
