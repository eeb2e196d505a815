#pragma once
// The one thread of the process that owns espeak-ng, whose state is global: the workers of every
// voice live on it. Started with the first user, ended with the last, and joined: when the last
// user's release() returns, the thread is gone with all it held (Qt's data of the thread too),
// so the program may end at once. (QThread::wait returns once the thread's work is done, a
// moment before the thread itself has ended.)

#include <functional>

class QThread;

namespace speech {

class SpeechThread {
public:
    static QThread* acquire(); // the thread, to move workers to
    static void release();
};

namespace testing {
// Runs on the speech thread as the very last it does, when it is ending.
void setAtSpeechThreadEnd(std::function<void()> hook);
} // namespace testing

} // namespace speech
