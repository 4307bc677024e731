package mossowl.bramble;

import mossowl.testkit.CallLog;

// The test's stand-in for the application's activity.
public final class TZActivity {
    public static boolean online = false;
    public static String captureImgPath = null;
    public static boolean throwNext = false;

    private TZActivity() {}

    public static boolean isNetworkAvailable() {
        CallLog.add("isNetworkAvailable");
        return online;
    }

    public static String getCaptureImgPath() {
        CallLog.add("getCaptureImgPath");
        if (throwNext) {
            throwNext = false;
            throw new IllegalStateException("getCaptureImgPath failed on purpose");
        }
        return captureImgPath;
    }
}
