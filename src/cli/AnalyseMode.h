#pragma once

// "loudmill --analyse [options] PATH...": every file measured as the window
// measures a listed one, and one line per file saying how loud it is and what
// the options given would do to it; nothing is written but the measurements
// kept in the cache. Exit status 0 when every file was measured, 1 when any
// was not (unreadable, gone), 2 for a usage error.

#include "cli/BatchModeArguments.h"

int RunAnalyse(const BatchArguments& arguments, int argc, char** argv);
