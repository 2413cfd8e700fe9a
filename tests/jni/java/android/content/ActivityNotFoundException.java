package android.content;

/** Desktop stand-in: thrown when no app can handle an intent. */
public class ActivityNotFoundException extends RuntimeException {
    private static final long serialVersionUID = 1L;

    public ActivityNotFoundException() {}
}
