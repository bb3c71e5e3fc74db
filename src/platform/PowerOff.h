#pragma once

namespace platform {

// Asks the system to power the machine off. Returns at once; false when the
// request was refused or could not be made.
class PowerOff {
public:
    virtual ~PowerOff() = default;
    virtual bool requestPowerOff() = 0;
};

// The power-off used by the program. Tests install a recording fake so that
// no test can ever power the machine off.
PowerOff& CurrentPowerOff();
void SetPowerOff(PowerOff* replacement); // nullptr restores the system's

} // namespace platform
