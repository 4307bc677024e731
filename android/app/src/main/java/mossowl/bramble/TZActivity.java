package mossowl.bramble;

import android.content.Context;
import android.media.AudioAttributes;
import android.media.AudioFocusRequest;
import android.media.AudioManager;
import android.net.ConnectivityManager;
import android.net.NetworkInfo;
import android.os.Build;
import android.os.Bundle;
import android.view.KeyEvent;
import android.view.View;
import android.view.WindowInsets;
import android.window.OnBackInvokedCallback;
import android.window.OnBackInvokedDispatcher;

import java.io.File;

import org.libsdl.app.SDLActivity;

// The game's one activity. SDL runs the native game on its own thread and owns the surface,
// input and audio; this class adds what the game asks of the phone through static methods, and
// tells the game (through TZNotifyToGame, on its own thread) of the audio focus and of what the
// system bars cover of a window that is drawn edge to edge.
public class TZActivity extends SDLActivity {
    private static TZActivity current;

    private AudioManager audioManager;
    private AudioFocusRequest focusRequest;  // Android 8 and later
    private OnBackInvokedCallback backCallback;  // Android 13 and later

    // Any loss pauses the sound (a call, a navigation voice); the player's setting stays.
    private final AudioManager.OnAudioFocusChangeListener focusListener =
            new AudioManager.OnAudioFocusChangeListener() {
                @Override
                public void onAudioFocusChange(int change) {
                    TZNotifyToGame.postAudioFocus(change == AudioManager.AUDIOFOCUS_GAIN);
                }
            };

    @Override
    protected String[] getLibraries() {
        return new String[] {"SDL2", "SDL2_image", "SDL2_ttf", "SDL2_mixer", "main"};
    }

    @Override
    protected void onCreate(Bundle savedInstanceState) {
        current = this;
        super.onCreate(savedInstanceState);
        audioManager = (AudioManager) getSystemService(Context.AUDIO_SERVICE);
        listenForInsets();
        if (Build.VERSION.SDK_INT >= 33) {
            listenForBack();
        }
    }

    @Override
    protected void onResume() {
        super.onResume();
        requestAudioFocus();
    }

    @Override
    protected void onPause() {
        abandonAudioFocus();
        super.onPause();
    }

    @Override
    protected void onDestroy() {
        if (Build.VERSION.SDK_INT >= 33 && backCallback != null) {
            getOnBackInvokedDispatcher().unregisterOnBackInvokedCallback(backCallback);
        }
        if (current == this) {
            current = null;
        }
        super.onDestroy();
    }

    @SuppressWarnings("deprecation")
    private void requestAudioFocus() {
        if (audioManager == null) {
            return;
        }
        int result;
        if (Build.VERSION.SDK_INT >= 26) {
            if (focusRequest == null) {
                AudioAttributes attributes = new AudioAttributes.Builder()
                        .setUsage(AudioAttributes.USAGE_GAME)
                        .setContentType(AudioAttributes.CONTENT_TYPE_MUSIC)
                        .build();
                focusRequest = new AudioFocusRequest.Builder(AudioManager.AUDIOFOCUS_GAIN)
                        .setAudioAttributes(attributes)
                        .setOnAudioFocusChangeListener(focusListener)
                        .build();
            }
            result = audioManager.requestAudioFocus(focusRequest);
        } else {
            result = audioManager.requestAudioFocus(
                    focusListener, AudioManager.STREAM_MUSIC, AudioManager.AUDIOFOCUS_GAIN);
        }
        TZNotifyToGame.postAudioFocus(result == AudioManager.AUDIOFOCUS_REQUEST_GRANTED);
    }

    @SuppressWarnings("deprecation")
    private void abandonAudioFocus() {
        if (audioManager == null) {
            return;
        }
        if (Build.VERSION.SDK_INT >= 26) {
            if (focusRequest != null) {
                audioManager.abandonAudioFocusRequest(focusRequest);
            }
        } else {
            audioManager.abandonAudioFocus(focusListener);
        }
    }

    // A target of Android 15 draws under the status bar, the cutout and the gesture bar: the
    // game keeps its HUD clear of what they cover.
    private void listenForInsets() {
        View decor = getWindow().getDecorView();
        decor.setOnApplyWindowInsetsListener(new View.OnApplyWindowInsetsListener() {
            @Override
            @SuppressWarnings("deprecation")
            public WindowInsets onApplyWindowInsets(View v, WindowInsets insets) {
                int top;
                int bottom;
                if (Build.VERSION.SDK_INT >= 30) {
                    android.graphics.Insets covered = insets.getInsets(
                            WindowInsets.Type.systemBars() | WindowInsets.Type.displayCutout());
                    top = covered.top;
                    bottom = covered.bottom;
                } else {
                    top = insets.getSystemWindowInsetTop();
                    bottom = insets.getSystemWindowInsetBottom();
                }
                TZNotifyToGame.postInsets(top, bottom);
                return v.onApplyWindowInsets(insets);
            }
        });
    }

    // Android 13's back gesture no longer arrives as a key once the app takes part in
    // predictive back (the manifest's enableOnBackInvokedCallback): the game gets its back key.
    private void listenForBack() {
        backCallback = new OnBackInvokedCallback() {
            @Override
            public void onBackInvoked() {
                SDLActivity.onNativeKeyDown(KeyEvent.KEYCODE_BACK);
                SDLActivity.onNativeKeyUp(KeyEvent.KEYCODE_BACK);
            }
        };
        getOnBackInvokedDispatcher().registerOnBackInvokedCallback(
                OnBackInvokedDispatcher.PRIORITY_DEFAULT, backCallback);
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
