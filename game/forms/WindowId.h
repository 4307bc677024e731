#pragma once

// Every screen and dialog by its window id. The registry has one slot per id below
// WINDOW_ID_COUNT; WINDOW_ID_NONE names no form.
enum WINDOW_ID : int {
    WINDOW_ID_NONE = -1,
    WINDOW_ID_LOADING = 0,
    WINDOW_ID_HOME = 1,
    WINDOW_ID_ALERT = 2,
    WINDOW_ID_NAV_MENU = 3,
    WINDOW_ID_PLAY = 4,
    WINDOW_ID_UNLOCK_ITEM = 31,
    WINDOW_ID_BUY_SUCCESS = 32,
    WINDOW_ID_SHOP = 33,
    WINDOW_ID_SETTING = 34,
    WINDOW_ID_GIFT_REWARD = 35,
    WINDOW_ID_SIGN_REWARD = 36,
    WINDOW_ID_GAME_OVER = 37,
    WINDOW_ID_HELP = 39,
    WINDOW_ID_COUNT = 40,
};
