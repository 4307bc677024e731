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

// Whether the form of that id is a dialog: while one is open on the home screen a new window
// shape waits for it to close (Relayout). Every id is answered here, so a new id does not build
// until it is sorted.
constexpr bool isDialogWindow(WINDOW_ID id) {
    switch (id) {
        case WINDOW_ID_ALERT:
        case WINDOW_ID_UNLOCK_ITEM:
        case WINDOW_ID_BUY_SUCCESS:
        case WINDOW_ID_SHOP:
        case WINDOW_ID_SETTING:
        case WINDOW_ID_GIFT_REWARD:
        case WINDOW_ID_SIGN_REWARD:
        case WINDOW_ID_GAME_OVER:
        case WINDOW_ID_HELP:
            return true;
        case WINDOW_ID_NONE:
        case WINDOW_ID_LOADING:
        case WINDOW_ID_HOME:
        case WINDOW_ID_NAV_MENU:
        case WINDOW_ID_PLAY:
        case WINDOW_ID_COUNT:
            return false;
    }
    return false;
}
