#pragma once

#include "engine/core/Geometry.h"

namespace perch {
class Widget;
}

// Backgrounds that fill any window shape. The pictures are drawn for a 2:3 portrait screen;
// a wider window gets mirrored copies beside them (a mirrored copy meets its neighbour edge to
// edge, so there is no seam) instead of a picture stretched out of shape.

// Puts mirrored copies of the image to its left and right until they cover 0 ... winWidth.
// The image keeps its place, scale and depth; the copies go into its parent just behind it.
void extendSideways(perch::Widget* image, float winWidth);

// A full-screen background (anchored at its bottom left at the window origin): stretched to
// the window, as always, on shapes of 2:3 and taller; on wider ones scaled to the window height,
// centred, and extended sideways.
void coverWindow(perch::Widget* image, const perch::Size& win);
