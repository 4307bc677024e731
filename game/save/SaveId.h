#pragma once

// The saved values. Each is stored under its own name (see em_save_mapping), so the order
// may change but a name never may: renaming one loses what players have saved under it.
// A fixed int base keeps any stray int a valid SAVE_ID for the range checks to refuse.
enum SAVE_ID : int {
    SAVE_ID_BOOL_IS_SOUND_ON = 0,
    SAVE_ID_BOOL_IS_FIRST_INSTALL,
    SAVE_ID_INT_DIAMOND,
    SAVE_ID_INT_MOST_SCORE,
    SAVE_ID_INT_LAST_GET_GIFT,
    SAVE_ID_INT_FIGHT_BIRD,
    SAVE_ID_BOOL_HAD_SHARE,
    SAVE_ID_BOOL_HAD_RATE,
    SAVE_ID_BOOL_FIRST_ENTER_GAME,
    PS_SAVE_ID_MAX,
};
