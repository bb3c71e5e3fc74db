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

// Removes what programs that have ended left: their working folders and the
// partial outputs they listed there. WorkFolder() does it when it makes the
// folder; a run does it again at its start, since a program that died
// meanwhile may have left a partial in this run's output folder.
void CleanUpAfterEndedPrograms();
