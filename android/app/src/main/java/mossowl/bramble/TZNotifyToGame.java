package mossowl.bramble;

// The game's two callbacks. They must run on the game's thread (SDL's native thread), which
// owns every screen; a video provider calls them through deliver(), never directly.
public final class TZNotifyToGame {
    private TZNotifyToGame() {}

    public static native void OnAdRewarded();

    public static native void OnAdClosed();

    private static int pendingRewards;
    private static int pendingCloses;

    // Called from any thread when a rewarded video was watched to the end.
    public static synchronized void postRewarded() {
        ++pendingRewards;
    }

    // Called from any thread when an ad was closed.
    public static synchronized void postClosed() {
        ++pendingCloses;
    }

    // Called on the game's thread: hands the outcomes that arrived since the last call to the
    // game, in the order a player sees them (the reward before the close).
    public static void deliver() {
        int rewards;
        int closes;
        synchronized (TZNotifyToGame.class) {
            rewards = pendingRewards;
            closes = pendingCloses;
            pendingRewards = 0;
            pendingCloses = 0;
        }
        for (int i = 0; i < rewards; ++i) {
            OnAdRewarded();
        }
        for (int i = 0; i < closes; ++i) {
            OnAdClosed();
        }
    }
}
