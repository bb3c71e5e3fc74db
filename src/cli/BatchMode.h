#pragma once

// Loudmill for scripts: "loudmill --batch [options] PATH..." converts without
// a window or a display, through the same run and the same outcome rules as
// the window. One record per file on standard output,
// "STATUS<TAB>SOURCE<TAB>OUTPUT" (or NUL-separated with --null), a summary on
// standard error. Exit status 0 when every file completed or was skipped, 1
// when any was not, 2 for a usage error or an output folder that cannot be
// used, 128 + the signal's number when a signal stopped it.

#include <optional>

// Answers the command line when it holds an option of ours (the batch mode,
// --help, --version, or a usage error), before any application object
// exists, and returns the exit status; nothing when the window should start.
std::optional<int> RunCommandLine(int argc, char** argv);
