#pragma once

#include "engine/core/Geometry.h"

// Keeps the screens true to the window's shape after the window is resized. Screens are laid
// out once, when they are built, for the design size of that moment; a resize shows the running
// screen letterboxed in its old shape (nothing cut off, input still mapped right) until it can
// be built again: the home screen is rebuilt for the new shape at once, or as soon as no dialog
// is open on it; a game in progress is laid out again around its board (its game untouched) at
// once, or as soon as no dialog is open over it and no diamond is flying to its counter.
namespace Relayout {

// The window's output is now w x h pixels.
void windowResized(int pixelWidth, int pixelHeight);

// The screens' margins changed (the safe area): the same shape is laid out again, as a resize
// would be.
void layOutAgain();

// Once a frame, after the tick: applies a waiting shape when the running screen allows it.
void onFrame();

// The design size a resize is waiting to apply; empty (0 x 0) when none waits.
perch::Size pendingDesignSize();

// Whether a waiting shape may be applied now: the home or game screen with no dialog on it.
bool canRelayoutNow();

}  // namespace Relayout
