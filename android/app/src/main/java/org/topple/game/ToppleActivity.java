package org.topple.game;

import android.app.Activity;
import android.content.ActivityNotFoundException;
import android.content.Intent;
import android.net.Uri;
import android.os.Bundle;
import android.util.Log;
import android.view.WindowManager;

import org.libsdl.app.SDLActivity;

/**
 * The game's host activity. SDL runs the game inside it; the game reaches it through JNI.
 *
 * <p>The game finds the running activity in {@link #currentActivity} and calls the public methods
 * below by name, from the game's thread, with no argument or one String; it reads no result. The
 * activity answers by {@link #sendMessage}, from any thread: the game queues the callback and
 * runs it on its own thread at its next frame.
 *
 * <p>This build links no ads, games or billing service. Each method that such a service would
 * serve logs where it would be called and answers as a host without the service does: no video
 * is ever ready, nobody logs in, no price list comes. Rating, sharing and the exit prompt are the
 * platform's own and work.
 */
public class ToppleActivity extends SDLActivity {
    private static final String TAG = "Topple";

    /** The running activity, which the game's calls reach; null while none runs. */
    public static Activity currentActivity;

    /** Calls method {@code method} of the game object {@code object} with {@code text}. */
    public static native void sendMessage(String object, String method, String text);

    @Override
    protected void onCreate(Bundle savedInstanceState) {
        currentActivity = this;
        super.onCreate(savedInstanceState);
        getWindow().addFlags(WindowManager.LayoutParams.FLAG_KEEP_SCREEN_ON);
    }

    @Override
    protected void onDestroy() {
        if (currentActivity == this) currentActivity = null;
        super.onDestroy();
    }

    @Override
    protected String[] getLibraries() {
        // The C++ runtime first: before API 23 a library's dependencies are not loaded for it.
        return new String[] {"c++_shared", "SDL2", "main"};
    }

    private static void notServed(String call, String service) {
        Log.i(TAG, call + ": no " + service + " service in this build");
    }

    // --- Ads -------------------------------------------------------------------------------

    public void ShowBanner(String placement) {
        notServed("ShowBanner(" + placement + ")", "ads");
    }

    public void HideBanner(String none) {
        notServed("HideBanner", "ads");
    }

    public void ShowInterstitial() {
        notServed("ShowInterstitial", "ads");
    }

    public void ShowStartInterstital() {
        notServed("ShowStartInterstital", "ads");
    }

    public void Deduvir_Reklame(String none) {
        notServed("Deduvir_Reklame", "ads");
    }

    public void Deduvir_Reklame_FirstStart(String none) {
        notServed("Deduvir_Reklame_FirstStart", "ads");
    }

    /** Is a rewarded video ready? Without ads never: the game hears nothing and offers none. */
    public void HaveWW(String none) {
        notServed("HaveWW", "ads");
    }

    public void ImaLiVideoReward(String none) {
        notServed("ImaLiVideoReward", "ads");
    }

    /** Only ever asked after HaveWW was answered; without ads no reward follows. */
    public void ShowVideo(String reward) {
        notServed("ShowVideo(" + reward + ")", "ads");
    }

    public void ShowRewardVide0(String none) {
        notServed("ShowRewardVide0", "ads");
    }

    public void MoreGames() {
        notServed("MoreGames", "ads");
    }

    public void More(String none) {
        notServed("More", "ads");
    }

    /** The back key on the start screen: no exit ad to show, so the game is left at once. */
    public void ShowExitPanel() {
        sendMessage("Ads", "NoExitPanelAd", "");
        runOnUiThread(new Runnable() {
            @Override
            public void run() {
                finish();
            }
        });
    }

    // --- Analytics --------------------------------------------------------------------------

    public void FlurryCall(String event) {
        notServed("FlurryCall(" + event + ")", "analytics");
    }

    public void FlurryCall2(String event) {
        notServed("FlurryCall2(" + event + ")", "analytics");
    }

    public void callFlurry_single(String event) {
        notServed("callFlurry_single(" + event + ")", "analytics");
    }

    public void callFlurry(String event) {
        notServed("callFlurry(" + event + ")", "analytics");
    }

    // --- Rating and sharing -------------------------------------------------------------------

    public void Rate() {
        open(new Intent(Intent.ACTION_VIEW, Uri.parse("market://details?id=" + getPackageName())));
    }

    public void Rate(String none) {
        Rate();
    }

    public void Share() {
        Intent send = new Intent(Intent.ACTION_SEND)
                .setType("text/plain")
                .putExtra(Intent.EXTRA_TEXT,
                        "Topple: https://play.google.com/store/apps/details?id=" + getPackageName());
        open(Intent.createChooser(send, "Share Topple"));
    }

    public void Share(String none) {
        Share();
    }

    private void open(final Intent intent) {
        runOnUiThread(new Runnable() {
            @Override
            public void run() {
                try {
                    startActivity(intent);
                } catch (ActivityNotFoundException e) {
                    Log.w(TAG, "no app opens " + intent.toString());
                }
            }
        });
    }

    // --- Leaderboard --------------------------------------------------------------------------

    /** Without a games service nobody is logged in, which is what the game is told. */
    public void LogIn(String none) {
        notServed("LogIn", "games");
        sendMessage("LeaderBoard", "LogOut", "");
    }

    public void LogOut(String none) {
        sendMessage("LeaderBoard", "LogOut", "");
    }

    /** The folder for the player's picture, which a games service would fill. */
    public void SetIconPath(String path) {
        notServed("SetIconPath(" + path + ")", "games");
    }

    public void LeaderboardOpen(String board) {
        notServed("LeaderboardOpen(" + board + ")", "games");
    }

    public void AddScore(String scoreAndBoard) {
        notServed("AddScore(" + scoreAndBoard + ")", "games");
    }

    // --- Store and notifications --------------------------------------------------------------

    public void Buy(String product) {
        notServed("Buy(" + product + ")", "billing");
    }

    public void BuyNonConsumable(String product) {
        notServed("BuyNonConsumable(" + product + ")", "billing");
    }

    public void Subscribe(String product) {
        notServed("Subscribe(" + product + ")", "billing");
    }

    public void CancelSubscribe(String product) {
        notServed("CancelSubscribe(" + product + ")", "billing");
    }

    public void SetNotification() {
        notServed("SetNotification", "notification");
    }
}
