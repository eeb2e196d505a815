/*
 * Lists the system's serial ports on a thread of its own; take() joins it before touching the
 * list.
 */
#include "app/port_listing.h"

#include "serial/port_map.h"

#include <utility>

namespace app {

PortListing::PortListing(std::function<void()> listed)
    : m_reader([this, listed = std::move(listed)] {
          m_ports = serial::PortMap::systemPorts();
          // Runs on the reading thread, so it must not call take() itself: the thread would join
          // itself.
          if (listed)
              listed();
      })
{
}

PortListing::~PortListing()
{
    if (m_reader.joinable())
        m_reader.join();
}

QStringList PortListing::take()
{
    if (m_reader.joinable())
        m_reader.join();
    // Empties m_ports, so a second take() returns no ports.
    return std::exchange(m_ports, QStringList());
}

} // namespace app
