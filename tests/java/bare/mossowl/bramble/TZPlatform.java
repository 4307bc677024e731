package mossowl.bramble;

// A Java side from another build of the application: the class is there, none of the
// methods the game looks for are. TZActivity and TZPlatformHelper are missing altogether.
public final class TZPlatform {
    private TZPlatform() {}

    public static boolean HasVideos() {
        return true;
    }

    public static void ShowVideo(int placement) {}
}
