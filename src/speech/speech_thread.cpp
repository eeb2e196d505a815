/*
 * Counts the users of one shared thread that runs a Qt event loop. The first acquire() starts it
 * and waits until its loop exists; the last release() quits the loop and joins the thread. Each
 * acquire() needs one release(), and the last must not come from the speech thread, which cannot
 * join itself.
 */
#include "speech/speech_thread.h"

#include <QEventLoop>
#include <QThread>

#include <future>
#include <mutex>
#include <thread>
#include <utility>

namespace speech {

namespace {

std::mutex g_mutex;
int g_users = 0;
std::thread g_thread;
QThread* g_qthread = nullptr; // Qt's view of g_thread
QEventLoop* g_loop = nullptr; // on g_thread
std::function<void()> g_atEnd;

// Runs what it holds as the thread ends: thread-local objects are destroyed as the thread's
// last work, after the function it ran.
struct AtEnd {
    std::function<void()> hook;
    ~AtEnd()
    {
        if (hook)
            hook();
    }
};

} // namespace

QThread* SpeechThread::acquire()
{
    const std::lock_guard lock(g_mutex);
    if (g_users++ == 0) {
        std::promise<std::pair<QThread*, QEventLoop*>> started;
        std::future<std::pair<QThread*, QEventLoop*>> ready = started.get_future();
        // The hook is copied at the start; one set later applies to the next thread.
        g_thread = std::thread([&started, atEnd = g_atEnd] {
            thread_local AtEnd last;
            last.hook = atEnd;
            QThread::currentThread()->setObjectName(QStringLiteral("speech"));
            QEventLoop loop;
            started.set_value({QThread::currentThread(), &loop});
            loop.exec();
        });
        std::tie(g_qthread, g_loop) = ready.get();
    }
    return g_qthread;
}

void SpeechThread::release()
{
    std::thread ending;
    {
        const std::lock_guard lock(g_mutex);
        if (--g_users > 0)
            return;
        QEventLoop* loop = std::exchange(g_loop, nullptr);
        g_qthread = nullptr;
        // Queued, because a direct quit() before exec() has begun would be lost; the posted call
        // waits for the loop.
        QMetaObject::invokeMethod(
            loop, [loop] { loop->quit(); }, Qt::QueuedConnection);
        ending = std::move(g_thread);
    }
    // Joined with the lock released, so that the thread's last work may take g_mutex without a
    // deadlock.
    ending.join();
}

void testing::setAtSpeechThreadEnd(std::function<void()> hook)
{
    const std::lock_guard lock(g_mutex);
    g_atEnd = std::move(hook);
}

} // namespace speech
