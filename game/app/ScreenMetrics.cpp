/*
 * Defines the shared screen metrics, with every scale starting at 1.
 */
#include "app/ScreenMetrics.h"

float GAME_DEFAULT_W = 640.0f;
float GAME_DEFAULT_H = 960.0f;
float GAME_SCALE_X = 1.0f;
float GAME_SCALE_Y = 1.0f;
float GAME_DESTINY_X = 1.0f;
float GAME_DESTINY_Y = 1.0f;
