#include "platform/PowerOff.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

// The test environment installs a recording power-off: the request must go
// there, never to the system.
TEST(RequestPowerOff, GoesToTheInstalledPowerOff) {
    ResetPowerOffRequests();
    EXPECT_TRUE(platform::CurrentPowerOff().requestPowerOff());
    EXPECT_EQ(PowerOffRequests(), 1);
}
