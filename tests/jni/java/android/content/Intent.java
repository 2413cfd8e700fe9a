package android.content;

import android.net.Uri;

/** Desktop stand-in for the intents the host activity starts: an action, data, a type, text. */
public class Intent {
    public static final String ACTION_VIEW = "android.intent.action.VIEW";
    public static final String ACTION_SEND = "android.intent.action.SEND";
    public static final String EXTRA_TEXT = "android.intent.extra.TEXT";

    public final String action;
    public final Uri data;
    public String type;
    public final java.util.Map<String, String> extras = new java.util.HashMap<String, String>();
    public Intent chosen;

    public Intent(String action) {
        this(action, null);
    }

    public Intent(String action, Uri data) {
        this.action = action;
        this.data = data;
    }

    public Intent setType(String type) {
        this.type = type;
        return this;
    }

    public Intent putExtra(String name, String value) {
        extras.put(name, value);
        return this;
    }

    public static Intent createChooser(Intent target, CharSequence title) {
        Intent chooser = new Intent("android.intent.action.CHOOSER");
        chooser.chosen = target;
        return chooser;
    }
}
