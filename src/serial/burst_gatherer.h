#pragma once
// Where a reply burst of the serial link ends. The chip answers with single bytes, and what it
// sends in one go (0x41 and 0x4F together, the version text) is read and interpreted as one
// burst: the first byte opens a gathering window of a few character times at the link's line
// speed, and when it closes whatever has arrived is the burst. The listener reads it from the
// link; this piece only keeps the time, so the console and tqx-say gather alike.

#include <QObject>
#include <memory>

namespace serial {

class PreciseTimer;
class SerialLink;

class BurstGatherer : public QObject {
    Q_OBJECT
public:
    explicit BurstGatherer(const SerialLink& link, QObject* parent = nullptr);
    ~BurstGatherer() override;

    // Bytes have arrived on the link (its readyRead).
    void bytesArrived();
    // Forgets the burst being gathered (the link was closed or lost).
    void cancel();
    bool gathering() const;

Q_SIGNALS:
    // The burst is complete: read it from the link now.
    void burstComplete();

private:
    const SerialLink& m_link;
    std::unique_ptr<PreciseTimer> m_timer;
};

} // namespace serial
