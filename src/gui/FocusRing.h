#pragma once

// The keyboard focus as a ring in the highlight colour around the focused
// control, in every window of the program. The desktop styles draw focus
// faintly (a tint of a frame, a dotted line the list's rows hide), and a user
// who works by keyboard loses sight of where the next key goes.

// Makes the program's focus ring follow the focus from now on. Once per
// application; later calls do nothing.
void ShowFocusRing();
