package mossowl.platform;

import mossowl.bramble.TZActivity;

// Package information, called by the game.
public final class TZPlatformHelper {
    private TZPlatformHelper() {}

    public static String GetPackageName() {
        TZActivity a = TZActivity.current();
        return a == null ? "" : a.getPackageName();
    }
}
