#pragma once
// SIGTERM (a logout, a service manager) and SIGINT end the console the way closing its window
// does: the port is closed and the work log exported, once, with everything it holds. A signal
// that arrives while a message box is up ends that box as well; the program then runs to the
// end of whatever the box interrupted and ends without showing the window or another box.

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace app {

class EndOnSignals : public QObject {
public:
    // `ending` runs on the UI thread when the first signal has been taken, before every event
    // loop is told to end.
    explicit EndOnSignals(std::function<void()> ending, QObject* parent = nullptr);
    ~EndOnSignals() override;

    // A signal has asked the program to end.
    bool requested() const { return m_requested; }

private:
    void take();

    std::function<void()> m_ending;
    QSocketNotifier* m_notifier = nullptr;
    bool m_requested = false;
};

} // namespace app
