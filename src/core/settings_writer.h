#pragma once
// Writes the remembered settings on a thread of its own. QSettings syncs every change to the disk
// (two fdatasync calls, for the file and its lock), and a change comes with each key typed in the
// seconds box: on a slow or sleeping disk that would hold the window each time. Changes are
// queued here and written in order, within milliseconds, so a run killed a moment after a
// change still keeps it.
//
// QSettings waits for its lock file, and re-reads the file when it changed on the disk, with no
// way to stop: a FIFO or a folder that has taken either name would hold the writer, and the
// program's end, for good. So nothing is handed to it unless it may replace both (mayReplace).

#include <QString>
#include <QVariant>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace core {

class SettingsWriter {
public:
    // `failed` runs on the writer's thread, for each batch of changes that could not be written.
    SettingsWriter(QString path, std::function<void()> failed);
    ~SettingsWriter(); // writes what is queued, then ends
    SettingsWriter(const SettingsWriter&) = delete;
    SettingsWriter& operator=(const SettingsWriter&) = delete;

    // No value: the key is removed.
    void change(const QString& key, std::optional<QVariant> value);
    // Returns once every change queued so far has been written, or has failed.
    void flush();

private:
    struct Change {
        QString key;
        std::optional<QVariant> value;
    };

    void run();

    const QString m_path;
    const std::function<void()> m_failed;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<Change> m_queue;
    bool m_writing = false;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace core
