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

void FrameSender::send(QByteArrayView frame, Pieces pieces)
{
    m_lastIndex = qint16(frame.size() - 1);
    record(frame);
    if (pieces == Pieces::Split && frame.size() > frame::kDispatchPieceBytes) {
        dispatch(frame.first(frame::kDispatchPieceBytes));
        dispatch(frame.sliced(frame::kDispatchPieceBytes));
    } else {
        dispatch(frame);
    }
}

void FrameSender::record(QByteArrayView frame)
{
    m_log.recordFrame(frame, m_lastIndex + 1);
    Q_EMIT recorded(frame.first(std::clamp<qsizetype>(m_lastIndex + 1, 0, frame.size())));
}

void FrameSender::dispatch(QByteArrayView bytes)
{
    const QByteArray data = bytes.toByteArray();
    if (m_transport == Transport::Bridge) {
        m_bridge.send(data, m_lastIndex);
        return;
    }
    if (m_serial.isOpen())
        m_serial.write(data);
}

} // namespace core
