// Windows: standard input (a console, a pipe, a file) has no notifier to watch; a thread of its
// own reads it, blocking, and hands each chunk to the event loop. While the reader is paused the
// thread waits before its next read, so a large file is not read far ahead of the chip.

#include "say/input_lines.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <io.h>
#include <windows.h>

namespace say {

namespace {

constexpr DWORD kReadBytes = 64 * 1024;

// Shared by the object and its thread; the thread outlives the object when it waits in a read.
struct Reader {
    std::mutex mutex;
    std::condition_variable resumed;
    InputLines* owner = nullptr; // nullptr once the object is gone
    bool paused = false;
};

} // namespace

InputLines::InputLines(int fd, InputEncoding encoding, QObject* parent)
    : QObject(parent), m_fd(fd), m_encoding(encoding)
{
}

InputLines::~InputLines()
{
    if (const auto reader = std::static_pointer_cast<Reader>(m_reader)) {
        const std::lock_guard lock(reader->mutex);
        reader->owner = nullptr;
        reader->resumed.notify_all();
    }
}

void InputLines::start()
{
    const HANDLE input = reinterpret_cast<HANDLE>(_get_osfhandle(m_fd));
    if (input == INVALID_HANDLE_VALUE || input == nullptr) { // no standard input at all
        QTimer::singleShot(0, this, &InputLines::finish);
        return;
    }
    auto reader = std::make_shared<Reader>();
    reader->owner = this;
    reader->paused = m_paused;
    m_reader = reader;
    std::thread([reader, input] {
        for (;;) {
            {
                std::unique_lock lock(reader->mutex);
                reader->resumed.wait(lock, [&] { return !reader->paused || !reader->owner; });
                if (!reader->owner)
                    return;
            }
            QByteArray chunk(kReadBytes, Qt::Uninitialized);
            DWORD n = 0;
            const bool read = ReadFile(input, chunk.data(), kReadBytes, &n, nullptr);
            const bool end = !read || n == 0;
            chunk.truncate(end ? 0 : qsizetype(n));
            const std::lock_guard lock(reader->mutex);
            if (!reader->owner)
                return;
            InputLines* owner = reader->owner;
            QMetaObject::invokeMethod(
                owner,
                [owner, chunk, end] {
                    if (end)
                        owner->atEnd();
                    else
                        owner->arrived(chunk);
                },
                Qt::QueuedConnection);
            if (end)
                return;
        }
    }).detach();
}

void InputLines::setPaused(bool paused)
{
    m_paused = paused;
    if (const auto reader = std::static_pointer_cast<Reader>(m_reader)) {
        const std::lock_guard lock(reader->mutex);
        reader->paused = paused && !m_ended;
        reader->resumed.notify_all();
    }
}

void InputLines::readSome() {}

} // namespace say
