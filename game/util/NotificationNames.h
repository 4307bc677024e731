#pragma once

// Every notification the forms post and observe, by its name on the notification centre.

// The platform reports a rewarded video watched to the end; forms that asked for a video
// grant their reward.
inline constexpr char ENotify_Finish_WatchVideo[] = "ENotify_Finish_WatchVideo";
// The platform reports an ad closed; nothing listens.
inline constexpr char ENotify_Ad_Closed[] = "ENotify_Ad_Closed";
// The back key on the home screen; the navigation menu opens its exit dialog.
inline constexpr char ENotify_Exit_Game[] = "ENotify_Exit_Game";
// Observed by the navigation menu's back handling; nothing posts it.
inline constexpr char ENotify_Dialog_Back[] = "ENotify_Dialog_Back";
// A first rating or share; carries the boxed diamond amount for the navigation menu.
inline constexpr char ENotify_Player_Reward[] = "ENotify_Player_Reward";
// Screens refresh what they show; nothing posts it.
inline constexpr char ENotify_Refresh[] = "ENotify_Refresh";
