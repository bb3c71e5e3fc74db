#pragma once

// Loudmill for scripts: "loudmill --batch [options] PATH..." converts without
// a window or a display, through the same run and the same outcome rules as
// the window. Defaults are the stored options; nothing is stored. One line
// per file, "<status>\t<source path>"; exit code 0 when every file is
// completed, 1 when any is not, 2 for a usage error.

// Whether the arguments ask for the batch mode or for the text-only answers
// (--help, --version), which need no display either.
bool IsCommandLineRun(int argc, char** argv);

// Runs it and returns the exit code.
int RunCommandLine(int argc, char** argv);
