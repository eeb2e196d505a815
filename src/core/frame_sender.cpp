/*
 * Sets m_lastIndex first because record() works out the logged length from it and deliver() hands
 * it to the bridge with the bytes. deliver() chooses the link and reports whether the line took
 * the data; its callers turn a false into notSent.
 */
#include "core/frame_sender.h"

#include "bridge/bridge_link.h"
#include "core/work_log.h"
#include "protocol/frame.h"
#include "serial/serial_link.h"

#include <algorithm>

namespace core {

FrameSender::FrameSender(WorkLog& log, serial::SerialLink& serial, bridge::BridgeLink& bridge,
                         QObject* parent)
    : QObject(parent), m_log(log), m_serial(serial), m_bridge(bridge)
{
}

void FrameSender::send(QByteArrayView frame, Pieces pieces, const QString& label)
{
    m_lastIndex = qint16(frame.size() - 1);
    record(frame, label);
    bool reached = true;
    if (pieces == Pieces::Split && frame.size() > frame::kDispatchPieceBytes) {
        reached = deliver(frame.first(frame::kDispatchPieceBytes));
        // deliver() stands left of && so the rest is still tried after a failed first piece. 2001
        // bytes go as 2000 and 1.
        reached = deliver(frame.sliced(frame::kDispatchPieceBytes)) && reached;
    } else {
        reached = deliver(frame);
    }
    if (!reached)
        Q_EMIT notSent();
}

void FrameSender::record(QByteArrayView frame, const QString& label)
{
    m_log.recordFrame(frame, m_lastIndex + 1);
    // setLastIndex() can leave an index unrelated to this frame; unclamped, first() could run past
    // its end.
    Q_EMIT recorded(frame.first(std::clamp<qsizetype>(m_lastIndex + 1, 0, frame.size())), label,
                    m_log.lastFrameLine());
}

void FrameSender::dispatch(QByteArrayView bytes)
{
    if (!deliver(bytes))
        Q_EMIT notSent();
}

bool FrameSender::deliver(QByteArrayView bytes)
{
    const QByteArray data = bytes.toByteArray();
    if (m_transport == Transport::Bridge) {
        m_bridge.send(data, m_lastIndex);
        return true;
    }
    return m_serial.isOpen() && m_serial.write(data);
}

} // namespace core
