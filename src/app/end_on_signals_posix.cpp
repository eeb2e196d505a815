// The signal handler only writes a byte to a socket pair; the event loop that is running (the
// main one or a message box's) reads it and does the rest.

#include "app/end_on_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace app {

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    (void)!::write(g_signalPipe[1], &byte, 1);
}

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

} // namespace

EndOnSignals::EndOnSignals(std::function<void()> ending, QObject* parent)
    : QObject(parent), m_ending(std::move(ending))
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalPipe) != 0)
        return;
    m_notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EndOnSignals::take);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // SIGHUP too: the terminal that started the console closing, or the session ending, is a
    // close like any other, with the log exported.
    for (const int s : kEndingSignals)
        sigaction(s, &action, nullptr);
}

EndOnSignals::~EndOnSignals()
{
    if (g_signalPipe[0] < 0)
        return;
    for (const int s : kEndingSignals)
        signal(s, SIG_DFL);
    delete m_notifier;
    ::close(g_signalPipe[0]);
    ::close(g_signalPipe[1]);
    g_signalPipe[0] = g_signalPipe[1] = -1;
}

void EndOnSignals::take()
{
    char bytes[16];
    while (::read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    if (m_requested)
        return;
    m_requested = true;
    if (m_ending)
        m_ending();
    // Ends every event loop of the UI thread, a message box's too; one started later returns
    // at once.
    QCoreApplication::exit(0);
}

} // namespace app
