#pragma once
// The console's serial port: which device stands for each COM number, opening and reopening the
// port, the watch for a device that vanished, gathering the chip's reply bursts and the
// status-bar text. It hands every reply (its code and meaning, with the time its burst was read)
// to whoever listens (replyLine), to be written by the work log, which alone knows how the log
// shows a code; the lines about the port's fate go to the work log too (logLine).
//
// A vanished device is a state, told once: the port is closed, and the same device (never
// another one) is opened again when it comes back, about once a second. Only a device that
// can be told to be the same one (a USB adapter: vendor, product, serial number or USB port)
// is watched for; whatever takes the name of a pseudo terminal or a built-in port later may
// be another program's, so those are left for the user to choose again. With "回传解释"
// cleared (setInterpretReplies(false)) received bytes stay unread in the port.

#include "demo/step_timer.h"
#include "serial/device_identity.h"
#include "serial/port_map.h"
#include "serial/reply_interpreter.h"
#include "serial/serial_link.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace serial {
class BurstGatherer;
}

namespace core {

class SerialPort : public QObject {
    Q_OBJECT
public:
    struct Opened {
        bool ok = false;
        serial::OpenError error = serial::OpenError::NotFound;
        QString device; // empty: the COM number stands for no device
        QString reason;
    };

    // The link is not owned; it outlives the session.
    explicit SerialPort(serial::SerialLink& link, QObject* parent = nullptr);
    ~SerialPort() override;

    void setPortMap(const serial::PortMap& map) { m_portMap = map; }
    const serial::PortMap& portMap() const { return m_portMap; }
    void setDeviceIdentifier(serial::DeviceIdentifier identify) { m_identify = std::move(identify); }
    serial::DeviceIdentity identify(const QString& device) const { return m_identify(device); }
    // Of the device the port was last opened on.
    const serial::DeviceIdentity& portIdentity() const { return m_portIdentity; }
    // The clock of the watch for a lost device: a single-shot timer, armed again after each look
    // that does not find the device back (a precise QTimer unless a test gives its own).
    void setWatchTimer(std::unique_ptr<demo::StepTimer> timer);
    static constexpr int kWatchPeriodMs = 1000;

    // Closes the port (ending any watch) and takes comNumber as the port; 1..20, others keep
    // the current number. Then opens it.
    Opened choose(int comNumber);
    // Opens the chosen port's device.
    Opened open();
    // The line speed of the PC's side; an open port keeps running at the new speed.
    void setBaudRate(int baudRate);
    int baudRate() const { return m_link.baudRate(); }
    int comNumber() const { return m_comNumber; }
    bool isOpen() const { return m_link.isOpen(); }
    bool lost() const { return m_lost; }
    // "COM1 → /dev/pts/3，9600 波特，已打开"
    QString statusText() const;
    // The notice of a frame that could not go out because the port is closed, one whole sentence
    // for each way it closed, with what the COM entry or the device said when it failed to open
    // or went away ("本帧未发出：串口未打开（COM3 无对应设备）"): in the window's language for the
    // status bar, in Chinese for the work log's record.
    enum class Wording { Window, Record };
    QString notSentNotice(Wording wording = Wording::Window) const;
    // "回传解释": whether received bytes are read and handed on (the default) or left unread in
    // the port. Turned on again, what waited meanwhile is read as the next burst.
    void setInterpretReplies(bool interpret);
    bool interpretReplies() const { return m_interpretReplies; }

    // Bytes have arrived: the first one of a burst starts the gathering.
    void bytesArrived();
    // Bytes that waited unread while interpretation was off are read as the next burst.
    void readWaiting();
    // The window closes: no watch, no burst, the port closed.
    void close();

Q_SIGNALS:
    void statusChanged(const QString& text);
    void logLine(const QString& line);
    // Each reply of a burst, in order, with the local time the burst was read; the listener
    // may send before the next one comes. line.line is its text without the hex prefix.
    void replyLine(const serial::ReplyLine& line, const QDateTime& arrivedAt);

private:
    void deviceLost(const QString& reason);
    void watchLostDevice();
    void armWatch();
    void burstGathered();
    void tellStatus();

    serial::SerialLink& m_link;
    bool m_interpretReplies = true;
    serial::PortMap m_portMap;
    std::unique_ptr<serial::BurstGatherer> m_bursts;
    std::unique_ptr<demo::StepTimer> m_lostWatch;
    QString m_lostDevice;
    // Why the port is closed: None when for no reason worth telling, or open.
    enum class Closed { None, NoDevice, Busy, OpenFailed, Lost };
    Closed m_closed = Closed::None;
    QString m_closedDevice; // Busy, OpenFailed
    QString m_closedReason; // OpenFailed, Lost: what the device or the link said
    serial::DeviceIdentifier m_identify = serial::identifyDevice;
    serial::DeviceIdentity m_portIdentity; // of the device the port was last opened on
    int m_comNumber = 0;
    bool m_lost = false;
    bool m_recoverable = false; // lost, and the same device can be told when it returns
};

} // namespace core
