package mossowl.bramble;

// What the phone tells the game. The game's screens belong to its own thread (SDL's native
// thread), so nothing here calls into it directly: a video provider, the audio focus listener
// and the window's insets post from whatever thread they run on, and the game fetches what was
// posted through deliver() at the start of its next frame.
public final class TZNotifyToGame {
    private TZNotifyToGame() {}

    public static native void OnAdRewarded();

    public static native void OnAdClosed();

    private static native void OnAudioFocus(boolean has);

    private static native void OnSafeArea(int topPixels, int bottomPixels);

    // Tells the game that something waits for its next frame; any thread.
    private static native void OnCallbacksQueued();

    private static final int NONE = -1;

    private static int pendingRewards;
    private static int pendingCloses;
    // Only the latest focus and insets matter: each replaces the one still waiting.
    private static int pendingFocus = NONE;
    private static int pendingTop = NONE;
    private static int pendingBottom = NONE;

    // Called from any thread when a rewarded video was watched to the end.
    public static void postRewarded() {
        synchronized (TZNotifyToGame.class) {
            ++pendingRewards;
        }
        OnCallbacksQueued();
    }

    // Called from any thread when an ad was closed.
    public static void postClosed() {
        synchronized (TZNotifyToGame.class) {
            ++pendingCloses;
        }
        OnCallbacksQueued();
    }

    // The app gained or lost the audio focus.
    public static void postAudioFocus(boolean has) {
        synchronized (TZNotifyToGame.class) {
            pendingFocus = has ? 1 : 0;
        }
        OnCallbacksQueued();
    }

    // What the status bar, the display cutout and the gesture bar cover of the window, in
    // pixels from its top and bottom edges.
    public static void postInsets(int topPixels, int bottomPixels) {
        synchronized (TZNotifyToGame.class) {
            pendingTop = Math.max(0, topPixels);
            pendingBottom = Math.max(0, bottomPixels);
        }
        OnCallbacksQueued();
    }

    // Called by the game on its own thread: hands it what arrived since the last call, the
    // video outcomes in the order a player sees them (the reward before the close).
    public static void deliver() {
        int rewards;
        int closes;
        int focus;
        int top;
        int bottom;
        synchronized (TZNotifyToGame.class) {
            rewards = pendingRewards;
            closes = pendingCloses;
            focus = pendingFocus;
            top = pendingTop;
            bottom = pendingBottom;
            pendingRewards = 0;
            pendingCloses = 0;
            pendingFocus = NONE;
            pendingTop = NONE;
            pendingBottom = NONE;
        }
        for (int i = 0; i < rewards; ++i) {
            OnAdRewarded();
        }
        for (int i = 0; i < closes; ++i) {
            OnAdClosed();
        }
        if (focus != NONE) {
            OnAudioFocus(focus == 1);
        }
        if (top != NONE) {
            OnSafeArea(top, bottom);
        }
    }
}
