#include "files/settings_writer.h"

#include "files/save_target.h"

#include <QSettings>

#include <condition_variable>
#include <map>
#include <mutex>

namespace core {

namespace {

using Changes = std::map<QString, std::optional<QVariant>>;

// What QSettings may open or create for the file at `path`: the file, its lock, and the name
// QLockFile takes while it removes a stale lock.
bool mayHandOver(const QString& path)
{
    const QString lock = path + QStringLiteral(".lock");
    return mayReplace(path) && mayReplace(lock) && mayReplace(lock + QStringLiteral(".rmlock"));
}

QString shown(const QString& key, const std::optional<QVariant>& value)
{
    if (!value)
        return key + QLatin1Char('='); // removed
    if (value->typeId() == QMetaType::QByteArray)
        return key;
    return key + QLatin1Char('=') + value->toString();
}

} // namespace

struct SettingsWriter::State {
    QString path;
    std::function<void()> failed;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    Changes pending;   // not yet tried, or tried and kept
    Changes inFlight;  // being written now
    quint64 asked = 0; // tries asked for
    quint64 tried = 0; // tries made
    bool stop = false;
    bool ended = false;
    bool abandoned = false; // the program ended without the thread: tell nobody anything

    void run();
    bool write(std::unique_ptr<QSettings>& file, const Changes& changes);
};

SettingsWriter::SettingsWriter(QString path, std::function<void()> failed)
    : m_state(std::make_shared<State>())
{
    m_state->path = std::move(path);
    m_state->failed = std::move(failed);
    m_thread = std::thread([state = m_state] { state->run(); });
}

SettingsWriter::~SettingsWriter()
{
    if (!m_end)
        finish(kEndBound);
}

void SettingsWriter::change(const QString& key, std::optional<QVariant> value)
{
    {
        const std::lock_guard lock(m_state->mutex);
        if (m_state->stop)
            return;
        m_state->pending[key] = std::move(value);
        ++m_state->asked;
    }
    m_state->wake.notify_one();
}

void SettingsWriter::retry()
{
    {
        const std::lock_guard lock(m_state->mutex);
        if (m_state->stop || m_state->pending.empty())
            return;
        ++m_state->asked;
    }
    m_state->wake.notify_one();
}

void SettingsWriter::flush()
{
    std::unique_lock lock(m_state->mutex);
    const quint64 asked = m_state->asked;
    m_state->done.wait(lock, [&] { return m_state->tried >= asked || m_state->ended; });
}

SettingsWriter::End SettingsWriter::finish(std::chrono::milliseconds bound)
{
    if (m_end)
        return *m_end;
    End end;
    {
        std::unique_lock lock(m_state->mutex);
        m_state->stop = true;
        ++m_state->asked; // the last try
        m_state->wake.notify_one();
        end.ended = m_state->done.wait_for(lock, bound, [&] { return m_state->ended; });
        Changes left = m_state->pending;
        left.insert(m_state->inFlight.begin(), m_state->inFlight.end()); // pending is newer
        for (const auto& [key, value] : left)
            end.unsaved << shown(key, value);
        m_state->abandoned = !end.ended;
    }
    if (end.ended)
        m_thread.join();
    else
        m_thread.detach(); // it holds the state it uses, and ends with the process
    m_end = end;
    return end;
}

void SettingsWriter::State::run()
{
    // Made on this thread, used only here. It is made at the first change, so that it reads the
    // file as it is then (another console may have written it meanwhile).
    std::unique_ptr<QSettings> file;
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return asked > tried; });
        const quint64 round = asked;
        const bool last = stop;
        bool written = true;
        if (!pending.empty()) {
            inFlight.swap(pending);
            lock.unlock();
            written = write(file, inFlight);
            lock.lock();
            if (!written)
                pending.insert(inFlight.begin(), inFlight.end()); // kept: what came meanwhile is newer
            inFlight.clear();
        }
        if (!written && !abandoned)
            failed(); // under the lock: once abandoned, the one it would tell may be gone
        tried = round;
        if (last && tried >= asked)
            break;
        done.notify_all();
    }
    ended = true;
    done.notify_all();
}

bool SettingsWriter::State::write(std::unique_ptr<QSettings>& file, const Changes& changes)
{
    if (!mayHandOver(path))
        return false;
    if (!file)
        file = std::make_unique<QSettings>(path, QSettings::IniFormat);
    for (const auto& [key, value] : changes) {
        if (value)
            file->setValue(key, *value);
        else
            file->remove(key);
    }
    file->sync();
    if (file->status() == QSettings::AccessError) {
        // A QSettings that holds changes it could not write tries again when it is destroyed,
        // and would wait there on a FIFO put in place later: it goes now, while the names are
        // still regular files. The next try makes a new one, which reads the file as it is.
        file.reset();
        return false;
    }
    return true;
}

} // namespace core
