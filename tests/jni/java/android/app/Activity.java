package android.app;

import android.content.Intent;
import android.os.Bundle;
import android.view.Window;

/**
 * Desktop stand-in for the few parts of Android's Activity that the game's host activity uses, so
 * that it compiles and runs on a plain JVM in the tests. UI-thread work runs at once, on the
 * calling thread; what the host asks of the platform is kept for the tests to read.
 */
public class Activity {
    private final Window window = new Window();
    /** Set by finish(). */
    public volatile boolean finished;
    /** Intents passed to startActivity, in order. */
    public final java.util.List<Intent> started =
            java.util.Collections.synchronizedList(new java.util.ArrayList<Intent>());

    protected void onCreate(Bundle savedInstanceState) {}

    protected void onDestroy() {}

    public Window getWindow() {
        return window;
    }

    public String getPackageName() {
        return "org.topple.game";
    }

    public void runOnUiThread(Runnable action) {
        action.run();
    }

    public void startActivity(Intent intent) {
        started.add(intent);
    }

    public void finish() {
        finished = true;
    }
}
