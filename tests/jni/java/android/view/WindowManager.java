package android.view;

/** Desktop stand-in holding the window flag the host activity uses (Android's value). */
public interface WindowManager {
    class LayoutParams {
        public static final int FLAG_KEEP_SCREEN_ON = 0x00000080;
    }
}
