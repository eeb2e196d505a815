#pragma once
// What the console remembers between runs, in an ini file of QSettings at the standard place
// ($XDG_CONFIG_HOME/tqx-console/tqx-console.conf): the window's geometry, the line speed, the
// encoding, the seconds of continuous playback, the port, by the identity of its device, the saved
// frames (常用帧) and 显示时间 (as a terminal program remembers its time stamps); and, with
// 记住发送文本 ticked (off unless the user ticks it), the send-text box's text.
// Each change is written at once, on a thread of its own (SettingsWriter), so a run that is
// killed keeps what was chosen before and the window never waits for the disk.
//
// The file is read only when it is a regular file (a link is followed to one), holds text and
// parses; a FIFO, a device, an unreadable or damaged file gives the defaults with one notice,
// is never waited on and never overwritten. A value out of its range is left out, and its
// default holds. The sliders, the voice, the work log's other options and the link choice are not
// remembered: they mirror the chip's power-on state or shape the record.

#include "files/settings_writer.h"
#include "protocol/frame.h"
#include "serial/device_identity.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QObject;
class QSettings;

namespace core {

class RememberedSettings {
public:
    // Remembers nothing: reads nothing, writes nothing (--fresh).
    RememberedSettings();
    // The file at `path`; a missing one is created at the first change.
    explicit RememberedSettings(const QString& path);
    ~RememberedSettings();
    RememberedSettings(const RememberedSettings&) = delete;
    RememberedSettings& operator=(const RememberedSettings&) = delete;

    static QString standardPath();

    // Why the file was not read (or will not be written), once; empty when all is well.
    QString loadNotice() const { return m_loadNotice; }
    // Told once, on the thread that made this object, at the first change that could not be
    // written.
    void setWriteNotices(std::function<void(const QString&)> notice) { m_writeNotice = std::move(notice); }
    // Returns once every change so far is on the disk or has failed, and tells a failure now.
    void flush();
    // At the program's end: waits at most `bound` for what is not yet written, and says, one
    // line each, the changes that are not saved. Nothing is written after it.
    SettingsWriter::End finish(std::chrono::milliseconds bound = SettingsWriter::kEndBound);

    std::optional<int> encoding() const { return m_encoding; }   // index of 编码选择
    std::optional<int> lineSpeed() const { return m_lineSpeed; } // index of the line-speed list
    QString seconds() const { return m_seconds; }                // digits, empty for none
    std::optional<serial::DeviceIdentity> port() const { return m_port; }
    QByteArray geometry() const { return m_geometry; }    // QWidget::saveGeometry's bytes
    bool keepsSendText() const { return m_keepSendText; } // 记住发送文本
    QString sendText() const { return m_sendText; }       // empty unless keepsSendText()
    // 常用帧: the saved frames in the form of tools/frame_list.h; empty for none.
    QString savedFrames() const { return m_savedFrames; }
    bool timeStamps() const { return m_timeStamps; } // 显示时间

    void setEncoding(int index);
    void setLineSpeed(int index);
    void setSeconds(const QString& seconds);
    // A device that cannot be told again (a pseudo terminal, a built-in port) forgets the port.
    void setPort(const serial::DeviceIdentity& identity);
    void setGeometry(const QByteArray& geometry);
    void setSavedFrames(const QString& list);
    void setTimeStamps(bool shown);
    // Unticked, the text kept so far is forgotten.
    void setKeepSendText(bool keep);
    // Kept only while keepsSendText(), and only up to kMaxSendText characters: false, and the text
    // kept before forgotten, for a longer one.
    bool setSendText(const QString& text);
    static constexpr qsizetype kMaxSendText = 64 * 1024;

    static constexpr int kEncodings = frame::kEncodingCount;
    static constexpr int kLineSpeeds = 4;

private:
    void read();
    void write(const char* name, const QVariant& value);
    void remove(const char* name);
    SettingsWriter& writer(); // started at the first change
    void failed(const QString& text);
    void writeFailed(); // on the writer's thread
    void tellWriteFailure();

    bool m_writable = false;
    QVariantMap m_values; // what the file holds, as far as this run knows
    QString m_path;
    QString m_loadNotice;
    std::function<void(const QString&)> m_writeNotice;
    bool m_writeFailedTold = false;
    bool m_readOnly = false; // read, but left as it is
    std::optional<int> m_encoding;
    std::optional<int> m_lineSpeed;
    QString m_seconds;
    std::optional<serial::DeviceIdentity> m_port;
    QByteArray m_geometry;
    QString m_savedFrames;
    bool m_keepSendText = false;
    bool m_timeStamps = false;
    QString m_sendText;
    std::unique_ptr<QObject> m_context;       // on the thread that made this object: where notices are told
    std::atomic<bool> m_writeFailed = false;  // set by the writer's thread
    std::unique_ptr<SettingsWriter> m_writer; // last: it ends first, writing what is queued
};

} // namespace core
