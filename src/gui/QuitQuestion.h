#pragma once

// The question asked before a close would end a run: "Stop converting and
// quit?" with "Stop and quit" and "Keep converting". Used by the main
// window's close and by any other way of quitting while files convert.

#include <functional>

class QWidget;

// Asks in a modal box over `owner`; true when the user chose "Stop and
// quit". "Keep converting", Escape and closing the box keep the run going.
// The box is named "quitDuringRun" and its buttons "stopAndQuit" and
// "keepConverting", so that a test can find and press them.
bool AskStopAndQuit(QWidget* owner);

// The question as a replaceable function (tests answer it themselves).
using QuitAsker = std::function<bool(QWidget* owner)>;
