#pragma once

// This program's own working folder inside the user's private temporary
// folder: the encoder logs and the private copies of sources. One per running
// program, so that two copies of Loudmill never share a log or a copy; a lock
// held while the program runs tells the living from the dead, and folders
// left by programs that died are removed when the next one makes its own.

#include <QString>

// Ends with "/"; empty when no private folder can be had. Made on first use;
// removed when the program ends.
QString WorkFolder();
