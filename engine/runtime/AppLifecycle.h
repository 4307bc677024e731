#pragma once

#include <functional>

namespace perch {

// What the engine does as the platform moves the app about: to the background and back (a
// phone's home button, a minimised window), a render device that lost its textures, low memory,
// the process ending. The event pump calls it on SDL's events for these, with the game's own
// steps (its application object stopping and restarting the frame loop).
class AppLifecycle {
public:
    static AppLifecycle& instance();

    // Pauses the music and effects, runs the game's step (its frame loop stops) and commits the
    // settings store. Once: a second call while in the background does nothing.
    void enterBackground(const std::function<void()>& gameStep = {});
    // The game's step (its frame loop runs again) and the sound carries on where it was.
    void enterForeground(const std::function<void()>& gameStep = {});
    bool isForeground() const { return foreground_; }
    // The phone's audio focus: while another app holds it (a call, a navigation voice) the
    // sound pauses, whatever the player's own sound setting; it plays again when the focus
    // comes back and the app is in the foreground.
    void setAudioFocus(bool has);
    bool hasAudioFocus() const { return focus_; }
    // Every texture and rendered text is made again from the pixels kept in memory.
    void deviceReset();
    // Empties the caches whose contents are loaded again on demand.
    void lowMemory();
    // The store is committed and closed: the process may die any moment now.
    void terminate();

private:
    AppLifecycle() = default;
    bool foreground_ = true;
    bool focus_ = true;
};

}  // namespace perch
