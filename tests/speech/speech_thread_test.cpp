// The speech thread has ended when its last user lets it go: a program that ends right after
// leaves nothing of it behind (a leak checker at the exit sees no thread data of it).

#include "speech/speech_thread.h"

#include <QObject>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(SpeechThread, HasEndedWhenTheLastUserLetsItGo)
{
    std::atomic<bool> ended = false;
    // A pause as the thread ends: the last release must wait it out.
    speech::testing::setAtSpeechThreadEnd([&ended] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ended = true;
    });
    QThread* first = speech::SpeechThread::acquire();
    QThread* second = speech::SpeechThread::acquire();
    EXPECT_EQ(first, second) << "one thread for every voice";
    EXPECT_NE(first, QThread::currentThread());
    std::atomic<bool> ran = false;
    auto* worker = new QObject;
    worker->moveToThread(first);
    QMetaObject::invokeMethod(
        worker,
        [&ran, worker] {
            ran = QThread::currentThread() != nullptr;
            delete worker;
        },
        Qt::BlockingQueuedConnection);
    EXPECT_TRUE(ran) << "the thread runs what is sent to it";
    speech::SpeechThread::release();
    EXPECT_FALSE(ended) << "a voice still uses it";
    speech::SpeechThread::release();
    EXPECT_TRUE(ended);
    speech::testing::setAtSpeechThreadEnd(nullptr);
    // And it starts again for a later voice.
    EXPECT_NE(speech::SpeechThread::acquire(), nullptr);
    speech::SpeechThread::release();
}

} // namespace
