#pragma once
// Where a reply burst of the serial link ends. The chip answers with single status bytes, except
// the version text, which begins with "S" and comes at line pace. What one read of the port
// delivers is one burst (0x41 and 0x4F together are read and interpreted together); a burst of
// status bytes is complete as it arrives and ends at once. Only a burst holding a version text
// waits: every arrival restarts a quiet-gap timer, and the burst ends when the line has been
// quiet for the gap, when the cap on its whole length has passed since its first byte, or at
// once when the port holds as many unread bytes as it keeps (see line_settings.h). A gap that
// passes while the system still holds bytes of the line (the console ran late) does not end
// such a burst.
// The listener reads the burst from the link; this piece only keeps the time, so the console
// and tqx-say gather alike.

#include <QElapsedTimer>
#include <QObject>
#include <memory>

namespace serial {

class PreciseTimer;
class SerialLink;

class BurstGatherer : public QObject {
    Q_OBJECT
public:
    // The link is not owned; it outlives the gatherer.
    explicit BurstGatherer(SerialLink& link, QObject* parent = nullptr);
    ~BurstGatherer() override;

    // Bytes have arrived on the link (its readyRead). A complete burst is announced before
    // this returns.
    void bytesArrived();
    // Forgets the burst being gathered (the link was closed or lost).
    void cancel();
    bool gathering() const;

Q_SIGNALS:
    // The burst is complete: read it from the link now.
    void burstComplete();

private:
    void complete();

    SerialLink& m_link;
    std::unique_ptr<PreciseTimer> m_timer;
    QElapsedTimer m_sinceFirstByte;
};

} // namespace serial
