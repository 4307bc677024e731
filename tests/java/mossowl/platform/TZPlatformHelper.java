package mossowl.platform;

import mossowl.testkit.CallLog;

// The test's stand-in for the package information.
public final class TZPlatformHelper {
    public static String packageName = null;

    private TZPlatformHelper() {}

    public static String GetPackageName() {
        CallLog.add("GetPackageName");
        return packageName;
    }
}
