#pragma once
// A piece of work on a thread of its own, its end told on the owner's thread: start() runs the
// work there and then, queued to the context object's thread, finished with what the work
// returned. One job at a time: join() waits for the thread, and the destructor joins too, so a
// job that has begun always ends whole. The context outlives the job: its owner joins first (a
// queued call to an object that is going is dropped with it).

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <thread>
#include <utility>

namespace ui {

template <typename Result> class BackgroundJob {
public:
    BackgroundJob() = default;
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;
    ~BackgroundJob() { join(); }

    // Joins the job before (if any), then starts this one.
    void start(QObject* context, std::function<Result()> work, std::function<void(Result)> finished)
    {
        join();
        m_thread = std::thread([context, work = std::move(work), finished = std::move(finished)]() mutable {
            Result result = work();
            QMetaObject::invokeMethod(
                context,
                [finished = std::move(finished), result = std::move(result)]() mutable {
                    finished(std::move(result));
                },
                Qt::QueuedConnection);
        });
    }
    // Started and not yet joined.
    bool running() const { return m_thread.joinable(); }
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::thread m_thread;
};

} // namespace ui
