package org.libsdl.app;

import android.app.Activity;
import android.os.Bundle;

/**
 * Desktop stand-in for SDL's Android activity, with only what the game's host activity overrides.
 * On a device the real one (from SDL's source tree) loads the native libraries and runs the game.
 */
public class SDLActivity extends Activity {
    @Override
    protected void onCreate(Bundle savedInstanceState) {
        super.onCreate(savedInstanceState);
    }

    @Override
    protected void onDestroy() {
        super.onDestroy();
    }

    protected String[] getLibraries() {
        return new String[] {"SDL2", "main"};
    }
}
