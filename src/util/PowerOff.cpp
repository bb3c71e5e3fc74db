#include "util/PowerOff.h"

#include "platform/PowerOff.h"

bool ShutdownWindows() {
    return platform::CurrentPowerOff().requestPowerOff();
}
