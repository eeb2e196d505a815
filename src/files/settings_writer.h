#pragma once
// Writes the remembered settings on a thread of its own. QSettings syncs every change to the disk
// (two fdatasync calls, for the file and its lock), and a change comes with each key typed in the
// seconds box: on a slow or sleeping disk that would hold the window each time. Changes are
// queued here and written within milliseconds, so a run killed a moment after a change still
// keeps it.
//
// QSettings waits for its lock file, and re-reads the file when it changed on the disk, with no
// way to stop: a FIFO or a folder that has taken the file's name, its lock's (`.lock`) or the
// name QLockFile takes while it removes a stale lock (`.lock.rmlock`) would hold the writer, and
// the program's end, for good. So nothing is handed to it unless it may replace all three
// (mayReplace). Changes that could not be written are kept, and tried again with the next change
// (or retry()); the program's end waits a bounded time for them, and is told what is left.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace core {

class SettingsWriter {
public:
    // `failed` runs on the writer's thread, after each try that could not write its changes; it
    // must not call back into the writer.
    SettingsWriter(QString path, std::function<void()> failed);
    ~SettingsWriter(); // finish(kEndBound), unless finished
    SettingsWriter(const SettingsWriter&) = delete;
    SettingsWriter& operator=(const SettingsWriter&) = delete;

    static constexpr std::chrono::milliseconds kEndBound{2000};

    // No value: the key is removed. A later change of the same key replaces one not yet written.
    void change(const QString& key, std::optional<QVariant> value);
    // Tries again what could not be written (nothing when all is written).
    void retry();
    // Returns once every change queued so far has been tried: written, or kept for the next try.
    void flush();

    struct End {
        bool ended = true;   // the thread has ended; else it is held inside QSettings and let go
        QStringList unsaved; // "key=value" of each change that is not on the disk
    };
    // A last try of what is left, waited for at most `bound`; no change is taken after it.
    End finish(std::chrono::milliseconds bound);

private:
    struct State;
    std::shared_ptr<State> m_state; // shared with the thread, which may outlive this object
    std::thread m_thread;
    std::optional<End> m_end;
};

} // namespace core
