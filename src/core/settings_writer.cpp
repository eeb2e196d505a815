#include "core/settings_writer.h"

#include "files/save_target.h"

#include <QSettings>

#include <memory>

namespace core {

SettingsWriter::SettingsWriter(QString path, std::function<void()> failed)
    : m_path(std::move(path)), m_failed(std::move(failed)), m_thread([this] { run(); })
{
}

SettingsWriter::~SettingsWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void SettingsWriter::change(const QString& key, std::optional<QVariant> value)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back({key, std::move(value)});
    }
    m_wake.notify_one();
}

void SettingsWriter::flush()
{
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_queue.empty() && !m_writing; });
}

void SettingsWriter::run()
{
    // Made on this thread, used only here. It is made at the first change, so that it reads the
    // file as it is then (another console may have written it meanwhile).
    std::unique_ptr<QSettings> file;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_queue.empty())
            return; // stopping, with nothing left to write
        std::deque<Change> batch;
        batch.swap(m_queue);
        m_writing = true;
        lock.unlock();
        bool written = false;
        if (mayReplace(m_path) && mayReplace(m_path + QStringLiteral(".lock"))) {
            if (!file)
                file = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
            for (const Change& c : batch) {
                if (c.value)
                    file->setValue(c.key, *c.value);
                else
                    file->remove(c.key);
            }
            file->sync();
            written = file->status() != QSettings::AccessError;
            // A QSettings that holds changes it could not write tries again when it is
            // destroyed, and would wait there on a FIFO put in place later: it goes now, while
            // the names are still regular files. The next change makes a new one.
            if (!written)
                file.reset();
        }
        if (!written)
            m_failed();
        lock.lock();
        m_writing = false;
        m_done.notify_all();
    }
}

} // namespace core
