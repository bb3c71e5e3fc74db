/*
 * Passes the request to the current platform::CurrentPowerOff() and returns its answer.
 */
#include "util/PowerOff.h"

#include "platform/PowerOff.h"

bool requestPowerOff() {
    return platform::CurrentPowerOff().requestPowerOff();
}
