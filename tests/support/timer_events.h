#pragma once
// For tests that something runs no timer while idle: runs the event loop for a while and counts
// the timer events that reach any object of the application meanwhile, but for the timer that
// ends the wait.

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

namespace testing_support {

inline int timerEventsDuring(int ms)
{
    struct Counter : QObject {
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Timer && watched != end)
                ++count;
            return QObject::eventFilter(watched, event);
        }
        const QObject* end = nullptr;
        int count = 0;
    } counter;
    QTimer end;
    end.setSingleShot(true);
    counter.end = &end;
    QEventLoop loop;
    QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
    QCoreApplication::instance()->installEventFilter(&counter);
    end.start(ms);
    loop.exec();
    return counter.count;
}

} // namespace testing_support
