#pragma once

// Asks the system to power off. Returns at once; false when it refused.
bool requestPowerOff();
