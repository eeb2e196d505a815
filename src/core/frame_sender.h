#pragma once
// The one path of every frame the console sends: the last index is set, the work log records
// the frame, and its bytes go to the serial link (one write, never waiting) or, in bridge mode,
// to the bridge link, which sends them report by report on its own. A closed port takes
// nothing: the record stays, and notSent says that the line never got the frame.

#include <QByteArrayView>
#include <QObject>

namespace serial {
class SerialLink;
}
namespace bridge {
class BridgeLink;
}

namespace core {

class WorkLog;

class FrameSender : public QObject {
    Q_OBJECT
public:
    enum class Transport { Serial, Bridge };
    // Pieces::Split: a frame longer than 2000 bytes goes to the link as 2000 bytes and the
    // rest (the work log still records it as one frame).
    enum class Pieces { Whole, Split };

    // None of them is owned; all outlive the sender.
    FrameSender(WorkLog& log, serial::SerialLink& serial, bridge::BridgeLink& bridge,
                QObject* parent = nullptr);

    void setTransport(Transport transport) { m_transport = transport; }
    Transport transport() const { return m_transport; }

    // Last index, record, dispatch. label: what the session record calls the frame (the text of
    // a synthesis as the user selected it); empty, the record names it from its bytes.
    void send(QByteArrayView frame, Pieces pieces = Pieces::Whole, const QString& label = {});
    // The record alone: "发出一帧，字节数 lastIndex + 1" and that many bytes of frame.
    void record(QByteArrayView frame, const QString& label = {});
    // The bytes alone, to the link of the transport; the bridge takes bytes 0..lastIndex.
    void dispatch(QByteArrayView bytes);

    // Index of the last byte of the frame sent last (a 16-bit number, as the window keeps it).
    qint16 lastIndex() const { return m_lastIndex; }
    void setLastIndex(qint16 index) { m_lastIndex = index; }

Q_SIGNALS:
    // A frame has been recorded in the work log, just before its bytes go to the link; logLine:
    // the line of the record's "发出一帧" in the work log.
    void recorded(QByteArrayView frame, const QString& label, qint64 logLine);
    // The serial port was closed (or failed on the write): the line never got the frame. Told
    // once a frame, also when it goes in two pieces.
    void notSent();

private:
    bool deliver(QByteArrayView bytes); // false: the serial line took none of it

    WorkLog& m_log;
    serial::SerialLink& m_serial;
    bridge::BridgeLink& m_bridge;
    Transport m_transport = Transport::Serial;
    qint16 m_lastIndex = 0;
};

} // namespace core
