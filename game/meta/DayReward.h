#pragma once

class SignItem;

// What a sign-in reward gives. A bird the player already owns (bought in the shop before the
// day that gives it) is worth its diamonds instead, so that day never gives nothing.
namespace DayReward {

// The reward's own kind for a bird.
inline constexpr int kBirdType = 1;
// The chest of diamonds a bird already owned shows instead of the bird.
inline constexpr const char* kOwnedBirdIcon = "imgs/sign/reward_5.png";

// A bird reward whose bird the player already has.
bool isOwnedBird(const SignItem& reward);
// Diamonds the claim credits: the amount of a diamond reward; for an owned bird its worth (the
// reward's amount, or else the bird's price in the shop); otherwise 0.
int diamonds(const SignItem& reward);

}  // namespace DayReward
