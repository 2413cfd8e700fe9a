package android.view;

/** Desktop stand-in for an activity's window: keeps the flags the host activity adds. */
public class Window {
    public volatile int flags;

    public void addFlags(int add) {
        flags |= add;
    }
}
