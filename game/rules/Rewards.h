#pragma once

#include <cstdint>

// The meta-game's numbers, beside the rules of play: the catalogue, the menu and the dialogs
// read the same ones.
namespace rules {

// The timed gift: a video away, this many diamonds; the next one this many seconds after the
// last tap.
inline constexpr int kGiftDiamonds = 10;
inline constexpr int64_t kGiftWait = 30;

// The daily sign-in: this many rewards, each a full day after the one before.
inline constexpr int kSignInDays = 7;
inline constexpr int64_t kSignInWait = 86400;

}  // namespace rules
