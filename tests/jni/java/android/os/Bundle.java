package android.os;

/** Desktop stand-in for Android's saved instance state (the host activity only passes it on). */
public final class Bundle {}
