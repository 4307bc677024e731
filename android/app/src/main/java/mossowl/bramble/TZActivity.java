package mossowl.bramble;

import android.content.Context;
import android.net.ConnectivityManager;
import android.net.NetworkInfo;
import android.os.Bundle;

import java.io.File;

import org.libsdl.app.SDLActivity;

// The game's one activity. SDL runs the native game on its own thread and owns the surface,
// input and audio; this class adds what the game asks of the phone through static methods.
public class TZActivity extends SDLActivity {
    private static TZActivity current;

    @Override
    protected String[] getLibraries() {
        return new String[] {"SDL2", "SDL2_image", "SDL2_ttf", "SDL2_mixer", "main"};
    }

    @Override
    protected void onCreate(Bundle savedInstanceState) {
        current = this;
        super.onCreate(savedInstanceState);
    }

    @Override
    protected void onDestroy() {
        if (current == this) {
            current = null;
        }
        super.onDestroy();
    }

    // The running activity, for the other classes the game calls; null before it starts.
    public static TZActivity current() {
        return current;
    }

    // Called by the game: whether the device is online.
    public static boolean isNetworkAvailable() {
        TZActivity a = current;
        if (a == null) {
            return false;
        }
        ConnectivityManager cm =
                (ConnectivityManager) a.getSystemService(Context.CONNECTIVITY_SERVICE);
        if (cm == null) {
            return false;
        }
        NetworkInfo info = cm.getActiveNetworkInfo();
        return info != null && info.isConnected();
    }

    // Called by the game before sharing: where a picture to attach to the mail would be kept.
    public static String getCaptureImgPath() {
        TZActivity a = current;
        if (a == null) {
            return null;
        }
        return new File(a.getCacheDir(), "share.png").getAbsolutePath();
    }
}
