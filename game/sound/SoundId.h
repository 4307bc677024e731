#pragma once

// The sounds the game plays, each a row of Sound.json. The file may hold other ids too; the
// int base lets any of them be named as a RES_SOUND_ID.
enum RES_SOUND_ID : int {
    RES_SOUND_ID_NONE = 0,
    RES_SOUND_ID_HOME_MUSIC = 1,
    RES_SOUND_ID_GAME_MUSIC = 2,
    RES_SOUND_ID_LOGO = 3,
    RES_SOUND_ID_GAME_OVER = 4,
    RES_SOUND_ID_JUMP = 6,
    RES_SOUND_ID_DIAMOND = 7,
    // An eliminating landing plays RES_SOUND_ID_COMBO_1 + comboCount while comboCount is
    // below 5, and RES_SOUND_ID_COMBO_MAX from then on.
    RES_SOUND_ID_COMBO_1 = 8,
    RES_SOUND_ID_COMBO_2 = 9,
    RES_SOUND_ID_COMBO_3 = 10,
    RES_SOUND_ID_COMBO_4 = 11,
    RES_SOUND_ID_COMBO_5 = 12,
    RES_SOUND_ID_COMBO_MAX = 13,
    RES_SOUND_ID_CLICK = 17,
};
