package mossowl.bramble;

// The game's two callbacks, implemented natively; the test binds them with RegisterNatives.
public final class TZNotifyToGame {
    private TZNotifyToGame() {}

    public static native void OnAdRewarded();

    public static native void OnAdClosed();
}
