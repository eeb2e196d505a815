// The console's serial ports, listed on a thread, are the ones the system lists on the
// window's thread; the listing tells when it is done.

#include "app/port_listing.h"
#include "serial/port_map.h"

#include <gtest/gtest.h>

#include <atomic>

TEST(PortListing, GivesTheSystemsPortsOnceAndTellsWhenTheyAreListed)
{
    std::atomic<bool> listed = false;
    app::PortListing listing([&] { listed = true; });
    EXPECT_EQ(listing.take(), serial::PortMap::systemPorts());
    EXPECT_TRUE(listed);
    EXPECT_TRUE(listing.take().isEmpty());
}
