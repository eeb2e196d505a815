#pragma once
// The system's serial ports, listed on a thread of their own: the listing takes some 5 ms (the
// device database, a look at every tty), which on the window's thread held the window from
// answering its first input. A start that opens the remembered port needs the list before the
// window is built and lists while the application is created, which mostly waits for the X
// server; a start whose command line names COM1 lists after the window's first drawing.

#include <QStringList>

#include <functional>
#include <thread>

namespace app {

class PortListing {
public:
    // `listed` runs on the listing's thread once the list is made (to post a call to the window).
    explicit PortListing(std::function<void()> listed = {});
    ~PortListing(); // waits for the listing
    PortListing(const PortListing&) = delete;
    PortListing& operator=(const PortListing&) = delete;

    // The list, as serial::PortMap::systemPorts() gives it; waits at most for what is left of
    // the listing. Taken once.
    QStringList take();

private:
    QStringList m_ports;
    std::thread m_reader;
};

} // namespace app
