#pragma once
// Windows: one end of a named pipe in byte mode, driven by the event loop of the thread it lives
// on: a read is always pending (overlapped), and its completion is seen by a QWinEventNotifier;
// writes are queued and go out one overlapped write at a time. Nothing waits. Used by the link
// that opens the virtual chip's pipe (pipe_link_win.h) and by the chip's own end (sim).

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

namespace serial {

class PipeEnd : public QObject {
    Q_OBJECT
public:
    explicit PipeEnd(QObject* parent = nullptr);
    ~PipeEnd() override;

    // Takes the handle (opened with FILE_FLAG_OVERLAPPED) and starts reading it.
    void attach(void* handle);
    // Cancels what is pending and closes the handle; no signal after it.
    void detach();
    bool attached() const;
    void* handle() const;

    void write(const QByteArray& bytes); // queued; false nowhere: a failure is told by broken()
    qint64 pendingWrite() const;         // bytes queued and not yet written

Q_SIGNALS:
    void bytesRead(const QByteArray& bytes);
    void bytesWritten();
    // The other end closed, or a read or write failed; the end is detached by then.
    void broken(const QString& reason);

private:
    struct State;
    void startRead();
    void readDone();
    void startWrite();
    void writeDone();
    void breakWith(unsigned long error);

    std::unique_ptr<State> m_state;
};

} // namespace serial
