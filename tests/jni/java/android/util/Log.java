package android.util;

/** Desktop stand-in for Android's log: lines go to standard error, as logcat would show them. */
public final class Log {
    private Log() {}

    public static int i(String tag, String msg) {
        System.err.println("I/" + tag + ": " + msg);
        return 0;
    }

    public static int w(String tag, String msg) {
        System.err.println("W/" + tag + ": " + msg);
        return 0;
    }
}
