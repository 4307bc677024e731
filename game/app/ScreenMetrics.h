#pragma once

// Screen metrics fixed once at launch, before the first scene is built.
extern float GAME_DEFAULT_W;
extern float GAME_DEFAULT_H;
extern float GAME_SCALE_X;    // design width / 640
extern float GAME_SCALE_Y;    // design height / 960
extern float GAME_DESTINY_X;  // frame pixels / design width
extern float GAME_DESTINY_Y;  // frame pixels / design height
