/*
 * Moves bytes both ways through one overlapped Windows pipe handle, with Qt's event loop telling
 * when pending operations finish. startRead() keeps a read outstanding, and readDone() emits what
 * it brought and starts the next. Writes pass through a queue into a single write in flight, which
 * writeDone() follows with whatever is still queued. Both directions share one State, and an error
 * in either goes to breakWith(), which detaches the pipe before it reports the loss.
 */
#include "serial/pipe_end_win.h"

#include "files/windows_reason.h"

#include <QScopeGuard>
#include <QWinEventNotifier>

#include <windows.h>

namespace serial {

namespace {

constexpr DWORD kReadBytes = 4096;

} // namespace

// Windows uses the buffers and both OVERLAPPED structures while an operation is pending, so they
// keep one heap address and must not be reused before it ends.
struct PipeEnd::State {
    HANDLE pipe = INVALID_HANDLE_VALUE;
    OVERLAPPED readOverlapped{};
    OVERLAPPED writeOverlapped{};
    char readBuffer[kReadBytes];
    // Non-empty means a write is under way; WriteFile reads straight from this array, so it must
    // stay unchanged until then.
    QByteArray writing; // the write in flight
    QByteArray queued;  // after it
    bool reading = false;
    QWinEventNotifier* readNotifier = nullptr;
    QWinEventNotifier* writeNotifier = nullptr;
};

PipeEnd::PipeEnd(QObject* parent) : QObject(parent), m_state(std::make_unique<State>())
{
    // Manual-reset events, because the waiting GetOverlappedResult calls in detach() need the
    // event to stay set once the operation has ended.
    m_state->readOverlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_state->writeOverlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_state->readNotifier = new QWinEventNotifier(m_state->readOverlapped.hEvent, this);
    m_state->writeNotifier = new QWinEventNotifier(m_state->writeOverlapped.hEvent, this);
    // Enabled only after ERROR_IO_PENDING, so an operation that completes at once, which also sets
    // its event, is not handled twice.
    m_state->readNotifier->setEnabled(false);
    m_state->writeNotifier->setEnabled(false);
    connect(m_state->readNotifier, &QWinEventNotifier::activated, this, &PipeEnd::readDone);
    connect(m_state->writeNotifier, &QWinEventNotifier::activated, this, &PipeEnd::writeDone);
}

PipeEnd::~PipeEnd()
{
    detach();
    // Deleted by hand, though they are children of this object, so that neither still watches an
    // event when its handle is closed.
    delete m_state->readNotifier;
    delete m_state->writeNotifier;
    CloseHandle(m_state->readOverlapped.hEvent);
    CloseHandle(m_state->writeOverlapped.hEvent);
}

bool PipeEnd::attached() const
{
    return m_state->pipe != INVALID_HANDLE_VALUE;
}

void* PipeEnd::handle() const
{
    return m_state->pipe;
}

// Takes ownership of the handle, which must be opened for overlapped use. Data already waiting is
// emitted before this returns.
void PipeEnd::attach(void* handle)
{
    detach();
    m_state->pipe = handle;
    startRead();
}

void PipeEnd::detach()
{
    State& s = *m_state;
    s.readNotifier->setEnabled(false);
    s.writeNotifier->setEnabled(false);
    if (s.pipe != INVALID_HANDLE_VALUE) {
        // CancelIo reaches only operations started by the calling thread, so detach() belongs on
        // the thread that reads and writes.
        CancelIo(s.pipe);
        DWORD n = 0;
        // The cancelled operations end before their buffers go.
        if (s.reading)
            GetOverlappedResult(s.pipe, &s.readOverlapped, &n, TRUE);
        if (!s.writing.isEmpty())
            GetOverlappedResult(s.pipe, &s.writeOverlapped, &n, TRUE);
        CloseHandle(s.pipe);
    }
    s.pipe = INVALID_HANDLE_VALUE;
    s.reading = false;
    s.writing.clear();
    s.queued.clear();
}

qint64 PipeEnd::pendingWrite() const
{
    return m_state->writing.size() + m_state->queued.size();
}

void PipeEnd::write(const QByteArray& bytes)
{
    if (!attached() || bytes.isEmpty())
        return;
    m_state->queued += bytes;
    if (m_state->writing.isEmpty())
        startWrite();
}

void PipeEnd::startRead()
{
    State& s = *m_state;
    // Tested again on each pass because a slot called by bytesRead may detach the pipe.
    while (s.pipe != INVALID_HANDLE_VALUE) {
        ResetEvent(s.readOverlapped.hEvent);
        DWORD n = 0;
        // Done at once: the count is the operation's, as GetOverlappedResult tells it (an
        // overlapped handle's count is not to be taken from ReadFile itself).
        if (ReadFile(s.pipe, s.readBuffer, kReadBytes, nullptr, &s.readOverlapped) &&
            GetOverlappedResult(s.pipe, &s.readOverlapped, &n, FALSE)) {
            if (n > 0)
                Q_EMIT bytesRead(QByteArray(s.readBuffer, qsizetype(n)));
            continue; // done at once: read on
        }
        const DWORD error = GetLastError();
        if (error == ERROR_IO_PENDING) {
            s.reading = true;
            s.readNotifier->setEnabled(true);
            return;
        }
        breakWith(error);
        return;
    }
}

void PipeEnd::readDone()
{
    State& s = *m_state;
    s.readNotifier->setEnabled(false);
    s.reading = false;
    DWORD n = 0;
    if (!GetOverlappedResult(s.pipe, &s.readOverlapped, &n, FALSE)) {
        breakWith(GetLastError());
        return;
    }
    if (n > 0)
        Q_EMIT bytesRead(QByteArray(s.readBuffer, qsizetype(n)));
    startRead();
}

void PipeEnd::startWrite()
{
    State& s = *m_state;
    // Writes done at once are told from the event loop, never from inside write(): its caller
    // (which may write again when told) is still in the middle of its own call.
    bool doneAtOnce = false;
    // The guard runs at every exit, so several writes done at once give one bytesWritten.
    const auto tellDone = qScopeGuard([this, &doneAtOnce] {
        if (doneAtOnce)
            QMetaObject::invokeMethod(this, &PipeEnd::bytesWritten, Qt::QueuedConnection);
    });
    while (s.pipe != INVALID_HANDLE_VALUE && !s.queued.isEmpty()) {
        s.writing = std::exchange(s.queued, QByteArray());
        ResetEvent(s.writeOverlapped.hEvent);
        DWORD n = 0;
        if (WriteFile(s.pipe, s.writing.constData(), DWORD(s.writing.size()), nullptr, &s.writeOverlapped) &&
            GetOverlappedResult(s.pipe, &s.writeOverlapped, &n, FALSE)) {
            s.writing.remove(0, qsizetype(n));
            s.queued.prepend(std::exchange(s.writing, QByteArray()));
            doneAtOnce = true;
            continue;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_IO_PENDING) {
            s.writeNotifier->setEnabled(true);
            return;
        }
        breakWith(error);
        return;
    }
}

void PipeEnd::writeDone()
{
    State& s = *m_state;
    s.writeNotifier->setEnabled(false);
    DWORD n = 0;
    if (!GetOverlappedResult(s.pipe, &s.writeOverlapped, &n, FALSE)) {
        breakWith(GetLastError());
        return;
    }
    // If 6 of 10 bytes were taken, the other 4 go back ahead of those queued meanwhile, which
    // keeps the byte order.
    s.writing.remove(0, qsizetype(n));
    s.queued.prepend(std::exchange(s.writing, QByteArray()));
    Q_EMIT bytesWritten();
    startWrite();
}

// The error comes in as an argument because the calls in detach() may replace the last error.
// Unsent bytes are dropped, and slots of broken already see attached() as false.
void PipeEnd::breakWith(unsigned long error)
{
    detach();
    Q_EMIT broken(core::windowsReason(DWORD(error)));
}

} // namespace serial
