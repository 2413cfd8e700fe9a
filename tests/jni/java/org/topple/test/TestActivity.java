package org.topple.test;

import android.app.Activity;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

/**
 * A host activity for the JNI bridge's tests. It keeps every call it gets (name, signature, text)
 * and answers like the tests' pipe host, so that one session gives the same calls over both.
 */
public class TestActivity extends Activity {
    public static Activity currentActivity = new TestActivity();

    public static native void sendMessage(String object, String method, String text);

    /** The player's name the host logs in with: a letter outside the basic plane, a line feed. */
    public static final String PLAYER = "Zo\u00eb \uD83C\uDFB3\nvon Topple";
    public static final String PRICES = "0,99*0_1,99*1";
    /** What the tests send to Echo: a bowling ball outside the basic plane, a NUL, line breaks. */
    public static final String AWKWARD = "Zo\u00eb \uD83C\uDFB3 \u0000 nul\nlf\r\ncrlf \u20ac";

    private static final List<String> calls = Collections.synchronizedList(new ArrayList<String>());

    /** The calls since the last take: "Name()" or "Name(String):text". */
    public static String[] takeCalls() {
        synchronized (calls) {
            String[] out = calls.toArray(new String[0]);
            calls.clear();
            return out;
        }
    }

    public static void setActivity(boolean present) {
        currentActivity = present ? new TestActivity() : null;
    }

    /** Sends {@code each} callbacks from each of {@code threads} threads at once. */
    public static void sendFromThreads(int threads, final int each) throws InterruptedException {
        List<Thread> started = new ArrayList<Thread>();
        for (int t = 0; t < threads; ++t) {
            final int id = t;
            Thread th = new Thread(new Runnable() {
                @Override
                public void run() {
                    for (int i = 0; i < each; ++i) sendMessage("Threads", "T" + id, Integer.toString(i));
                }
            });
            started.add(th);
            th.start();
        }
        for (Thread th : started) th.join();
    }

    private static void called(String name) {
        calls.add(name + "()");
    }

    private static void called(String name, String text) {
        calls.add(name + "(String):" + text);
    }

    // The methods the tests call that no game calls.

    public void Echo(String text) {
        called("Echo", text);
        if (!AWKWARD.equals(text)) throw new IllegalStateException("Echo got " + codes(text));
        sendMessage("Echo", "Back", text);
    }

    /** Answers with the UTF-16 code units it got, in hex. */
    public void Codes(String text) {
        sendMessage("Echo", "Codes", codes(text));
    }

    /** Sends a text of {@code n} letters. */
    public static void sendLong(int n) {
        StringBuilder b = new StringBuilder(n);
        for (int i = 0; i < n; ++i) b.append('x');
        sendMessage("Echo", "Long", b.toString());
    }

    /** Does nothing: the bridge's own cost, timed by the benchmarks. */
    public void Ping(String text) {}

    public void Unpaired() {
        called("Unpaired");
        sendMessage("Echo", "Back", "a\uD800b\uDC00c");
    }

    public void Boom() {
        called("Boom");
        throw new IllegalArgumentException("boom \u2192 no host");
    }

    private static String codes(String s) {
        StringBuilder b = new StringBuilder();
        for (int i = 0; i < s.length(); ++i) b.append(String.format("%04x ", (int) s.charAt(i)));
        return b.toString().trim();
    }

    // Every host method the game calls.

    public void ShowBanner(String s) { called("ShowBanner", s); }
    public void HideBanner(String s) {
        called("HideBanner", s);
        sendMessage("Selling", "SetPrices", PRICES);
    }
    public void ShowInterstitial() { called("ShowInterstitial"); }
    public void ShowStartInterstital() { called("ShowStartInterstital"); }
    public void ShowExitPanel() {
        called("ShowExitPanel");
        sendMessage("Ads", "NoExitPanelAd", "");
    }
    public void MoreGames() { called("MoreGames"); }
    public void Rate() { called("Rate"); }
    public void Rate(String s) { called("Rate", s); }
    public void Share() { called("Share"); }
    public void Share(String s) { called("Share", s); }
    public void HaveWW(String s) {
        called("HaveWW", s);
        sendMessage("Ads", "SetVideoTrue", "1");
    }
    public void ShowVideo(String s) {
        called("ShowVideo", s);
        sendMessage("Ads", "VideoEndedGood", s);
    }
    public void FlurryCall(String s) { called("FlurryCall", s); }
    public void callFlurry_single(String s) { called("callFlurry_single", s); }
    public void FlurryCall2(String s) { called("FlurryCall2", s); }
    public void callFlurry(String s) { called("callFlurry", s); }
    public void Deduvir_Reklame(String s) { called("Deduvir_Reklame", s); }
    public void Deduvir_Reklame_FirstStart(String s) { called("Deduvir_Reklame_FirstStart", s); }
    public void ImaLiVideoReward(String s) { called("ImaLiVideoReward", s); }
    public void ShowRewardVide0(String s) { called("ShowRewardVide0", s); }
    public void More(String s) { called("More", s); }
    public void LogIn(String s) {
        called("LogIn", s);
        sendMessage("LeaderBoard", "IsLogIn", PLAYER);
        sendMessage("LeaderBoard", "SendImagePath", "");
    }
    public void LogOut(String s) { called("LogOut", s); }
    public void SetIconPath(String folder) throws IOException {
        called("SetIconPath", folder);
        String picture = System.getProperty("topple.picture");
        if (picture == null) return;
        Files.copy(Paths.get(picture), Paths.get(folder, "player.png"), StandardCopyOption.REPLACE_EXISTING);
        sendMessage("LeaderBoard", "UpdatePic", "player");
    }
    public void LeaderboardOpen(String s) { called("LeaderboardOpen", s); }
    public void AddScore(String s) { called("AddScore", s); }
    public void Buy(String s) { called("Buy", s); }
    public void BuyNonConsumable(String s) { called("BuyNonConsumable", s); }
    public void Subscribe(String s) { called("Subscribe", s); }
    public void CancelSubscribe(String s) { called("CancelSubscribe", s); }
    public void SetNotification() { called("SetNotification"); }
}
