/*
 * Loads the settings file once into members and passes later changes to a SettingsWriter. read()
 * decides through m_writable whether this run may write at all. The setters check their value and
 * go through write() or remove(), which compare it with m_values, the intended content of the
 * file, and queue only real differences. A failure on the writer's thread sets an atomic flag and
 * is posted to m_context's thread, where failed() tells the user at most once.
 */
#include "core/remembered_settings.h"

#include "core/continuous_playback.h"
#include "files/whole_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>

#include <array>

namespace core {

namespace {

// Far more than the console writes (a kept send text of kMaxSendText characters takes at most
// six bytes each, as \xXXXX); a larger file is no file of ours.
constexpr qint64 kMaxFileBytes = 1024 * 1024;

// read() and the setters share these keys. Renaming one makes the values already stored under the
// old name unreachable.
const char* const kGeometry = "window/geometry";
const char* const kEncoding = "text/encoding";
const char* const kLineSpeed = "port/lineSpeed";
const char* const kSeconds = "playback/continuousSeconds";
const char* const kVendor = "port/vendorId";
const char* const kProduct = "port/productId";
const char* const kSerial = "port/serialNumber";
const char* const kUsbPort = "port/usbPort";
const char* const kSavedFrames = "frames/saved";
const char* const kKeepSendText = "text/keepSendText";
const char* const kSendText = "text/sendText";
const char* const kTimeStamps = "log/timeStamps";

// The settings file is something else than a file: one whole sentence a kind (FileKind's order).
// clang-format off
constexpr std::array<const char*, kFileKinds> kNotAFile{
    QT_TRANSLATE_NOOP("core::RememberedSettings", "设置文件%1是文件夹，不是普通文件，未读取，使用默认设置；本次运行的设置不会保存"),
    QT_TRANSLATE_NOOP("core::RememberedSettings", "设置文件%1是命名管道，不是普通文件，未读取，使用默认设置；本次运行的设置不会保存"),
    QT_TRANSLATE_NOOP("core::RememberedSettings", "设置文件%1是字符设备，不是普通文件，未读取，使用默认设置；本次运行的设置不会保存"),
    QT_TRANSLATE_NOOP("core::RememberedSettings", "设置文件%1是块设备，不是普通文件，未读取，使用默认设置；本次运行的设置不会保存"),
    QT_TRANSLATE_NOOP("core::RememberedSettings", "设置文件%1是套接字，不是普通文件，未读取，使用默认设置；本次运行的设置不会保存"),
    QT_TRANSLATE_NOOP("core::RememberedSettings", "设置文件%1是特殊文件，不是普通文件，未读取，使用默认设置；本次运行的设置不会保存"),
};
// clang-format on

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

// Gives a value only when the whole entry parses as an integer within from..to, both included.
// With four line speeds the range is 0..3, so "4", "abc" and a missing key all give nullopt.
std::optional<int> number(const QSettings& file, const char* name, int from, int to)
{
    bool ok = false;
    const int value = file.value(key(name)).toString().toInt(&ok);
    if (!ok || value < from || value > to)
        return std::nullopt;
    return value;
}

bool isText(const QByteArray& bytes)
{
    if (bytes.contains('\0'))
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoded text itself is not needed; the conversion has to run for hasError() to report on
    // these bytes.
    const QString text = utf8(bytes);
    return !utf8.hasError();
}

} // namespace

RememberedSettings::RememberedSettings() = default;

RememberedSettings::RememberedSettings(const QString& path) : m_path(path)
{
    read();
}

RememberedSettings::~RememberedSettings()
{
    m_writer.reset(); // what is queued is written before the context goes
}

QString RememberedSettings::standardPath()
{
    // $XDG_CONFIG_HOME when it names an absolute path, else ~/.config. A relative one names a
    // different folder for each folder the console is started from; this Qt would take it.
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset or empty variable is not an absolute path either, so it also leads to ~/.config.
    const QString base = QDir::isAbsolutePath(xdg)
                             ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                             : QDir::homePath() + QStringLiteral("/.config");
    return QDir(base).filePath(QStringLiteral("tqx-console/tqx-console.conf"));
}

// m_writable starts false and is set only for a missing file or for one that was read and is
// writable. Every return with a notice leaves it false, which is what keeps write() and remove()
// away from a file that could not be understood.
void RememberedSettings::read()
{
    const QFileInfo info(m_path);
    const QString shown = QDir::toNativeSeparators(m_path);
    // exists() follows links, so a link to a missing target also counts as missing and has to be
    // told apart here.
    if (!info.exists()) {
        if (info.isSymLink()) {
            // Writing through a link that names nothing would create a file somewhere else.
            m_loadNotice = QCoreApplication::translate(
                               "core::RememberedSettings",
                               "设置文件%1是指向不存在文件的链接，未读取，本次运行的设置不会保存")
                               .arg(shown);
            return;
        }
        m_writable = true;
        return;
    }
    // Read first without ever blocking: QSettings would wait on a FIFO for a writer.
    const WholeFileRead whole = readWholeFile(m_path, kMaxFileBytes, false);
    switch (whole.status) {
    case WholeFileRead::Status::Read:
        break;
    case WholeFileRead::Status::NotRegular:
        m_loadNotice =
            QCoreApplication::translate("core::RememberedSettings", kNotAFile[size_t(whole.kind)]).arg(shown);
        return;
    case WholeFileRead::Status::Failed:
        m_loadNotice =
            QCoreApplication::translate("core::RememberedSettings",
                                        "无法读取设置文件%1：%2，使用默认设置；本次运行的设置不会保存")
                .arg(shown, whole.reason);
        return;
    case WholeFileRead::Status::TooLarge:
    case WholeFileRead::Status::Created:
        m_loadNotice =
            QCoreApplication::translate("core::RememberedSettings",
                                        "设置文件%1已损坏，未读取，使用默认设置；本次运行的设置不会保存")
                .arg(shown);
        return;
    }
    auto file = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
    // Both checks must pass before any value is taken: the bytes have to be text, and QSettings
    // has to parse them without an error.
    if (!isText(whole.bytes) || file->status() != QSettings::NoError) {
        m_loadNotice =
            QCoreApplication::translate("core::RememberedSettings",
                                        "设置文件%1已损坏，未读取，使用默认设置；本次运行的设置不会保存")
                .arg(shown);
        return;
    }
    m_encoding = number(*file, kEncoding, 0, kEncodings - 1);
    m_lineSpeed = number(*file, kLineSpeed, 0, kLineSpeeds - 1);
    const QString seconds = file->value(key(kSeconds)).toString();
    if (ContinuousPlayback::secondsWorthRemembering(seconds))
        m_seconds = seconds;
    serial::DeviceIdentity port;
    port.usb = true;
    // The range starts at 1, so 0 can stand for a missing or bad id. The port is kept only when
    // both ids are there and the identity is checkable; otherwise m_port stays empty.
    port.vendorId = quint16(number(*file, kVendor, 1, 0xFFFF).value_or(0));
    port.productId = quint16(number(*file, kProduct, 1, 0xFFFF).value_or(0));
    port.serialNumber = file->value(key(kSerial)).toString();
    port.usbPort = file->value(key(kUsbPort)).toString();
    if (port.vendorId != 0 && port.productId != 0 && port.checkable())
        m_port = port;
    m_geometry = file->value(key(kGeometry)).toByteArray();
    m_savedFrames = file->value(key(kSavedFrames)).toString();
    // Only the exact text "true" switches these options on; a missing key or "1" leaves them off.
    m_keepSendText = file->value(key(kKeepSendText)).toString() == QLatin1String("true");
    m_timeStamps = file->value(key(kTimeStamps)).toString() == QLatin1String("true");
    // A text left in the file while the option is off is not loaded, nor is one above the limit.
    if (m_keepSendText) {
        const QString text = file->value(key(kSendText)).toString();
        if (text.size() <= kMaxSendText)
            m_sendText = text;
    }
    // A file the user made read-only is read, and left as it is.
    if (info.isWritable()) {
        m_writable = true;
        // Every key is copied, including those this class does not know, so that write() and
        // remove() can compare against the file's full content.
        for (const QString& name : file->allKeys())
            m_values.insert(name, file->value(name));
    } else {
        m_readOnly = true;
    }
}

void RememberedSettings::write(const char* name, const QVariant& value)
{
    // Changes are dropped without a word when read() has already given its notice. A read-only
    // file gave none at load, so the first attempt to change it does.
    if (!m_writable) {
        if (m_readOnly)
            failed(QCoreApplication::translate("core::RememberedSettings", "设置文件%1只读，更改的设置未保存")
                       .arg(QDir::toNativeSeparators(m_path)));
        return;
    }
    const QString k = key(name);
    // What the file is meant to hold; the writer keeps a change it could not write until it
    // can, so the same choice again is a reason to try again, not nothing.
    if (m_values.value(k) == value) {
        if (m_writer)
            m_writer->retry();
        return;
    }
    // The map is updated before the disk is: it holds what the file should become, whether or not
    // the write succeeds.
    m_values.insert(k, value);
    writer().change(k, value);
}

void RememberedSettings::remove(const char* name)
{
    const QString k = key(name);
    if (!m_writable)
        return;
    // An absent key may mean an earlier removal that is still unwritten, so the writer is asked to
    // try again.
    if (!m_values.contains(k)) {
        if (m_writer)
            m_writer->retry();
        return;
    }
    m_values.remove(k);
    writer().change(k, std::nullopt);
}

SettingsWriter& RememberedSettings::writer()
{
    // A run that changes nothing never starts a writer. The context is created first because the
    // failure callback posts to it, and its thread is the one making the first change.
    if (!m_writer) {
        m_context = std::make_unique<QObject>();
        m_writer = std::make_unique<SettingsWriter>(m_path, [this] { writeFailed(); });
    }
    return *m_writer;
}

void RememberedSettings::writeFailed()
{
    m_writeFailed = true;
    // This runs on the writer's thread, so it must not call the notice itself; the queued call
    // carries it over to m_context's thread.
    QMetaObject::invokeMethod(
        m_context.get(), [this] { tellWriteFailure(); }, Qt::QueuedConnection);
}

void RememberedSettings::tellWriteFailure()
{
    // flush() calls this directly while a queued call for the same failure may still be pending.
    // The exchange lets whichever comes first take the flag, and the other finds it false and does
    // nothing.
    if (m_writeFailed.exchange(false))
        failed(QCoreApplication::translate("core::RememberedSettings", "无法保存设置文件%1，更改的设置未保存")
                   .arg(QDir::toNativeSeparators(m_path)));
}

void RememberedSettings::flush()
{
    if (m_writer)
        m_writer->flush();
    tellWriteFailure();
}

SettingsWriter::End RememberedSettings::finish(std::chrono::milliseconds bound)
{
    // Without a writer no change was ever queued, so there is nothing to wait for or to report.
    if (!m_writer)
        return {};
    SettingsWriter::End end = m_writer->finish(bound);
    if (!end.unsaved.isEmpty()) {
        const QString shown = QDir::toNativeSeparators(m_path);
        // Each entry for an unsaved change is wrapped into a full sentence that names the settings
        // file.
        for (QString& line : end.unsaved)
            line = QCoreApplication::translate("core::RememberedSettings",
                                               "设置文件%1未能写入，这项更改未保存：%2")
                       .arg(shown, line);
    }
    return end;
}

void RememberedSettings::failed(const QString& text)
{
    if (m_writeFailedTold)
        return;
    // The failure counts as told even with no callback set, so setWriteNotices() has to come
    // before the first change for the notice to be seen.
    m_writeFailedTold = true;
    if (m_writeNotice)
        m_writeNotice(text);
}

// Only the file is changed: encoding() goes on returning what was loaded at the start. The same
// holds for the line speed, the seconds, the port and the geometry, while the setters further down
// update their members too. An index out of range is ignored.
void RememberedSettings::setEncoding(int index)
{
    if (index >= 0 && index < kEncodings)
        write(kEncoding, index);
}

void RememberedSettings::setLineSpeed(int index)
{
    if (index >= 0 && index < kLineSpeeds)
        write(kLineSpeed, index);
}

void RememberedSettings::setSeconds(const QString& seconds)
{
    // What cannot be kept is forgotten: the box comes back empty, not as it was some keys ago.
    if (!ContinuousPlayback::secondsWorthRemembering(seconds))
        remove(kSeconds);
    else
        write(kSeconds, seconds);
}

void RememberedSettings::setPort(const serial::DeviceIdentity& identity)
{
    // The four keys describe one device and are removed together; a partial set could pair the ids
    // of one device with the serial number of another.
    if (!identity.checkable()) {
        for (const char* name : {kVendor, kProduct, kSerial, kUsbPort})
            remove(name);
        return;
    }
    write(kVendor, int(identity.vendorId));
    write(kProduct, int(identity.productId));
    write(kSerial, identity.serialNumber);
    write(kUsbPort, identity.usbPort);
}

void RememberedSettings::setGeometry(const QByteArray& geometry)
{
    // An empty geometry is ignored and does not erase the stored one.
    if (!geometry.isEmpty())
        write(kGeometry, geometry);
}

void RememberedSettings::setSavedFrames(const QString& list)
{
    m_savedFrames = list;
    if (list.isEmpty())
        remove(kSavedFrames);
    else
        write(kSavedFrames, list);
}

void RememberedSettings::setTimeStamps(bool shown)
{
    if (shown == m_timeStamps)
        return;
    m_timeStamps = shown;
    write(kTimeStamps, shown);
}

void RememberedSettings::setKeepSendText(bool keep)
{
    if (keep == m_keepSendText)
        return;
    m_keepSendText = keep;
    write(kKeepSendText, keep);
    // The stored text goes from memory and from the file in the same step, so ticking the option
    // again does not bring it back.
    if (!keep) {
        m_sendText.clear();
        remove(kSendText);
    }
}

bool RememberedSettings::setSendText(const QString& text)
{
    if (!m_keepSendText)
        return false;
    // 65536 characters are still kept; 65537 remove the earlier text, so the next start does not
    // show an outdated one in its place. The check on m_sendText saves repeated removals while a
    // long text is being edited.
    if (text.size() > kMaxSendText) {
        if (!m_sendText.isEmpty()) {
            m_sendText.clear();
            remove(kSendText);
        }
        return false;
    }
    if (text != m_sendText) {
        m_sendText = text;
        write(kSendText, text);
    }
    return true;
}

} // namespace core
