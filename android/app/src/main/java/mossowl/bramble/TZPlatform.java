package mossowl.bramble;

import android.content.ActivityNotFoundException;
import android.content.Intent;
import android.net.Uri;

// Rewarded videos, rating, sharing by mail and other games' store pages, called by the game from
// its own thread. Anything that touches the screen moves to the UI thread.
public final class TZPlatform {
    // The ad network's side of rewarded videos; none is bundled, so no video is ever offered
    // until an implementation is installed with setVideoProvider.
    public interface VideoProvider {
        boolean isReady();

        // Shows the video; the provider reports the outcome through TZNotifyToGame.
        void show(TZActivity activity);
    }

    private static volatile VideoProvider videoProvider;

    private TZPlatform() {}

    public static void setVideoProvider(VideoProvider provider) {
        videoProvider = provider;
    }

    public static boolean HasVideo() {
        VideoProvider p = videoProvider;
        return p != null && p.isReady();
    }

    public static void ShowVideo() {
        final VideoProvider p = videoProvider;
        final TZActivity a = TZActivity.current();
        if (p == null || a == null) {
            return;
        }
        a.runOnUiThread(new Runnable() {
            @Override
            public void run() {
                p.show(a);
            }
        });
    }

    public static void Rate() {
        TZActivity a = TZActivity.current();
        if (a != null) {
            openStorePage(a.getPackageName());
        }
    }

    public static void sendEmail(String text) {
        final TZActivity a = TZActivity.current();
        if (a == null) {
            return;
        }
        final Intent mail = new Intent(Intent.ACTION_SEND);
        mail.setType("message/rfc822");
        mail.putExtra(Intent.EXTRA_SUBJECT, a.getString(R.string.share_subject));
        String body = a.getString(R.string.share_body, storeUrl(a.getPackageName()));
        if (text != null && !text.isEmpty()) {
            body = text + "\n\n" + body;
        }
        mail.putExtra(Intent.EXTRA_TEXT, body);
        a.runOnUiThread(new Runnable() {
            @Override
            public void run() {
                try {
                    a.startActivity(Intent.createChooser(mail, a.getString(R.string.share_title)));
                } catch (ActivityNotFoundException e) {
                    // No mail application: nothing to share with.
                }
            }
        });
    }

    public static void ShowMoreGame(String packId) {
        if (packId != null && !packId.isEmpty()) {
            openStorePage(packId);
        }
    }

    private static String storeUrl(String packageName) {
        return "https://play.google.com/store/apps/details?id=" + Uri.encode(packageName);
    }

    private static void openStorePage(final String packageName) {
        final TZActivity a = TZActivity.current();
        if (a == null) {
            return;
        }
        a.runOnUiThread(new Runnable() {
            @Override
            public void run() {
                Intent market = new Intent(Intent.ACTION_VIEW,
                        Uri.parse("market://details?id=" + Uri.encode(packageName)));
                try {
                    a.startActivity(market);
                } catch (ActivityNotFoundException e) {
                    try {
                        a.startActivity(new Intent(Intent.ACTION_VIEW, Uri.parse(storeUrl(packageName))));
                    } catch (ActivityNotFoundException ignored) {
                        // Neither a store nor a browser: nothing to open.
                    }
                }
            }
        });
    }
}
