package org.topple.test;

/** A host class whose current activity is not typed as an activity: the bridge must refuse it. */
public class UntypedActivity {
    public static Object currentActivity = new TestActivity();
}
