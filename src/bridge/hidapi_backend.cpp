#include "bridge/hidapi_backend.h"

#include "bridge/hidraw_access.h"

#include <hidapi/hidapi.h>

#include <QMutex>
#include <QMutexLocker>
#include <algorithm>

namespace bridge {
namespace {

constexpr int kOutputReportBytes = 33;
constexpr int kInputBufferBytes = 65;

QString errorText(hid_device* device)
{
    const wchar_t* text = hid_error(device);
    return text ? QString::fromWCharArray(text) : QString();
}

// hidapi keeps the last error inside each device and frees the previous text on every call, so
// two threads on one hid_device race on that text. The device is therefore opened twice: the
// write handle belongs to the UI thread, the read handle to the reader thread, and neither is
// touched by the other thread. Input reports reach every open hidraw handle; the write handle's
// copies are never read and the kernel drops them once its small queue is full.
class HidapiDevice : public HidDevice {
public:
    HidapiDevice(hid_device* writeHandle, hid_device* readHandle) : m_write(writeHandle), m_read(readHandle)
    {
    }
    ~HidapiDevice() override
    {
        hid_close(m_read);
        hid_close(m_write);
    }

    int write(QByteArrayView report) override
    {
        const QByteArrayView out = report.first(std::min<qsizetype>(report.size(), kOutputReportBytes));
        const int written =
            hid_write(m_write, reinterpret_cast<const unsigned char*>(out.data()), size_t(out.size()));
        if (written < 0)
            setError(errorText(m_write));
        return written;
    }

    int read(QByteArray& report, int timeoutMs) override
    {
        unsigned char buffer[kInputBufferBytes];
        const int got = hid_read_timeout(m_read, buffer, sizeof buffer, timeoutMs);
        if (got < 0) {
            // hidraw reports an unplugged device as a poll error on the open handle.
            setError(errorText(m_read));
            return -1;
        }
        if (got == 0)
            return 0;
        report.resize(got + 1);
        report[0] = 0x00;
        std::copy(buffer, buffer + got, report.begin() + 1);
        return got + 1;
    }

    QString lastError() const override
    {
        QMutexLocker lock(&m_errorMutex);
        return m_error;
    }

private:
    void setError(const QString& text)
    {
        QMutexLocker lock(&m_errorMutex);
        m_error = text;
    }

    hid_device* m_write;
    hid_device* m_read;
    mutable QMutex m_errorMutex;
    QString m_error;
};

QString permissionRemedy(const QString& path)
{
    return QStringLiteral("USB桥设备%1无访问权限。解决方法：安装 udev 规则 60-tqx2740-bridge.rules"
                          "（位于 /lib/udev/rules.d），然后重新插入USB桥。")
        .arg(path);
}

} // namespace

HidapiBackend::HidapiBackend()
{
    // Once per process; hidapi stays initialised until the process ends.
    static const int initialised = hid_init();
    (void)initialised;
}

QList<HidDeviceInfo> HidapiBackend::enumerate(quint16 vendorId, quint16 productId)
{
    QList<HidDeviceInfo> found;
    hid_device_info* list = hid_enumerate(vendorId, productId);
    for (const hid_device_info* d = list; d; d = d->next) {
        // hid_enumerate treats 0 as "any"; the bridge is matched by both ids exactly.
        if (d->vendor_id == vendorId && d->product_id == productId && d->path)
            found.append(HidDeviceInfo{QString::fromLocal8Bit(d->path), d->vendor_id, d->product_id});
    }
    hid_free_enumeration(list);
    return found;
}

std::unique_ptr<HidDevice> HidapiBackend::open(const QString& path, QString* error)
{
    const QByteArray native = path.toLocal8Bit();
    // Enumeration works through udev without opening the node, so a bridge without the udev
    // rule is listed and then fails here; say what helps instead of hidapi's bare errno text.
    if (deviceAccessDenied(path)) {
        if (error)
            *error = permissionRemedy(path);
        return nullptr;
    }
    hid_device* writeHandle = hid_open_path(native.constData());
    if (!writeHandle) {
        if (error)
            *error = errorText(nullptr);
        return nullptr;
    }
    hid_device* readHandle = hid_open_path(native.constData());
    if (!readHandle) {
        if (error)
            *error = errorText(nullptr);
        hid_close(writeHandle);
        return nullptr;
    }
    return std::make_unique<HidapiDevice>(writeHandle, readHandle);
}

} // namespace bridge
