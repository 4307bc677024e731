#pragma once

// The player's diamond balance, the one saved int that rewards credit and unlocks spend.
// Every change reads the saved value, adds and writes it back; nothing caches it.
namespace DiamondBalance {

// The saved balance; 0 on a fresh installation.
int get();

// Adds `amount` (negative spends) and saves; returns the new balance. The balance has no limit
// of its own: it stops at the ends of int rather than wrap.
int credit(int amount);

}  // namespace DiamondBalance
