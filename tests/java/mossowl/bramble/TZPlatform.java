package mossowl.bramble;

import mossowl.testkit.CallLog;

// The test's stand-in for the phone's ads, rating, mail and store pages. The native tests set
// the answers through the static fields and read the calls from CallLog.
public final class TZPlatform {
    public static boolean hasVideo = false;
    // The next call of any method throws, to show the game survives a Java exception.
    public static boolean throwNext = false;

    private TZPlatform() {}

    private static void maybeThrow(String name) {
        if (throwNext) {
            throwNext = false;
            throw new IllegalStateException(name + " failed on purpose");
        }
    }

    public static boolean HasVideo() {
        CallLog.add("HasVideo");
        maybeThrow("HasVideo");
        return hasVideo;
    }

    public static void ShowVideo() {
        CallLog.add("ShowVideo");
        maybeThrow("ShowVideo");
    }

    public static void Rate() {
        CallLog.add("Rate");
        maybeThrow("Rate");
    }

    public static void sendEmail(String text) {
        CallLog.add("sendEmail", text);
        maybeThrow("sendEmail");
    }

    public static void ShowMoreGame(String packId) {
        CallLog.add("ShowMoreGame", packId);
        maybeThrow("ShowMoreGame");
    }
}
