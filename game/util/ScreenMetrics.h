#pragma once

#include "engine/core/Geometry.h"

// Screen metrics fixed at launch, before the first scene is built, and again when the window
// takes a new shape.
extern float GAME_DEFAULT_W;
extern float GAME_DEFAULT_H;
extern float GAME_SCALE_X;    // design width / 640
extern float GAME_SCALE_Y;    // design height / 960
extern float GAME_DESTINY_X;  // frame pixels / design width
extern float GAME_DESTINY_Y;  // frame pixels / design height

// Sets the six above for a design size shown in a frame of that many pixels.
void setScreenMetrics(const perch::Size& design, const perch::Size& frame);

// Design points the HUD rows (score, diamond counter, menu buttons, energy) keep clear of the
// top and bottom edges, for a phone's status and gesture bars.
constexpr float kDefaultHudSafeMargin = 40.0f;
extern float HUD_SAFE_MARGIN;

// The margin the HUD rows actually take: the safe margin where the screen is taller than the
// 960 points the board and the rows need, less (down to none) where it is not, so a 2:3 screen
// keeps its layout and the margin never squeezes the board.
float hudInset();

// The uniform scale of the play screen's board frame (frameWidth x frameHeight points): the
// window width less 20, but never taller than the band between the HUD rows, so tablets, squares
// and landscape windows keep the frame clear of the score, the counter and the energy bar.
// Phones of 2:3 and taller get exactly the width rule.
float boardFrameScale(float winWidth, float winHeight, float frameWidth, float frameHeight);
