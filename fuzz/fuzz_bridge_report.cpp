// Input reports from the USB bridge, of any length and content, read by the reader thread and
// interpreted by the link on the calling thread.

#include "bridge/bridge_link.h"
#include "bridge/bridge_test_support.h"

#include <QCoreApplication>
#include <cstdint>
#include <thread>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    bridge_test::ScriptedDevice device;
    bridge_test::ScriptedBackend backend(device);
    bridge_test::RecordingHost host;
    // Each report: a length byte, then that many bytes (a length of 0 is a read error).
    int reports = 0;
    for (size_t i = 0; i < size;) {
        const size_t declared = data[i++];
        const size_t length = std::min<size_t>(declared, size - i);
        device.push(QByteArray(reinterpret_cast<const char*>(data + i), qsizetype(length)));
        i += length;
        ++reports;
    }
    bridge::BridgeLink link(backend, host);
    link.FindTheHid();
    for (int spins = 0; spins < 20000 && host.lines.size() + host.acks < reports; ++spins) {
        link.ReadBridgeReport();
        std::this_thread::yield();
    }
    for (const QString& line : host.lines)
        if (!line.startsWith(QStringLiteral("<-")) && !line.contains(QStringLiteral("USB")))
            __builtin_trap(); // only the bridge's own lines
    link.abort();
    return 0;
}
