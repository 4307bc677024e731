#pragma once

#include "engine/core/Geometry.h"

// The window's insets as a phone reports them (status bar, display cutout, gesture bar, in
// pixels from the top and bottom edges) turned into the HUD's safe margin: the larger of the
// two in design points, by the rule of --safe-area (whole points, 0 to 200).
namespace SafeArea {

constexpr int kMaxPoints = 200;

float pointsFor(int topPixels, int bottomPixels, const perch::Size& frame,
                const perch::Size& design);

// Sets the margin for the running screen's frame and design size; the screens take it when
// next laid out (the home screen at once when nothing is open on it).
void applyInsets(int topPixels, int bottomPixels);

}  // namespace SafeArea
