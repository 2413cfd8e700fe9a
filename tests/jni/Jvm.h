#pragma once
// The Java VM of a JNI test: one per process (JNI allows no second), started on first use with
// the compiled host activity classes, JNI's own checks on (-Xcheck:jni), and no display.

#include <jni.h>
#include <jvmti.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/StartJvm.h"

namespace jvmtest {

constexpr const char* kTestActivity = "org/topple/test/TestActivity";
constexpr const char* kAppActivity = "org/topple/game/ToppleActivity";

inline std::string picturePath() {
    return std::string(TOPPLE_SOURCE_DIR) + "/tests/host/fixtures/icon_3x2.png";
}

inline JavaVM* vm() {
    static JavaVM* vm = [] {
        std::string classPath = std::string("-Djava.class.path=") + TOPPLE_JAVA_CLASSES;
        std::string picture = "-Dtopple.picture=" + picturePath();
        std::vector<std::string> opts = {classPath,
                                         picture,
                                         "-Xcheck:jni",
                                         "-Xrs",
                                         "-Djava.awt.headless=true",
                                         "-XX:+UseSerialGC",
                                         "-XX:TieredStopAtLevel=1",
                                         "-Xmx64m",
                                         "-XX:-UsePerfData"};
        JavaVM* created = startJvm(std::move(opts));
        if (!created) {
            std::fprintf(stderr, "the Java VM did not start\n");
            std::abort();
        }
        return created;
    }();
    return vm;
}

inline JNIEnv* env() {
    JNIEnv* e = nullptr;
    vm()->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6);
    return e;
}

inline std::string javaText(JNIEnv* e, jstring s) {
    const char* utf = e->GetStringUTFChars(s, nullptr);
    std::string out = utf ? utf : "";
    if (utf) e->ReleaseStringUTFChars(s, utf);
    return out;
}

/// Fails the test process on a pending exception (the test's own JNI calls must not throw).
inline void check(JNIEnv* e) {
    if (!e->ExceptionCheck()) return;
    e->ExceptionDescribe();
    std::abort();
}

/// The class `cls` (a local reference); aborts the test process when it is missing (the compiled
/// classes are part of the build).
inline jclass findClass(const char* cls) {
    jclass c = env()->FindClass(cls);
    if (!c) {
        env()->ExceptionDescribe();
        std::abort();
    }
    return c;
}

/// The test activity's calls since the last take ("Name()" or "Name(String):text"), as UTF-8
/// (texts here are plain ASCII or compared by the Java side itself).
inline std::vector<std::string> takeCalls() {
    JNIEnv* e = env();
    jclass c = findClass(kTestActivity);
    jmethodID m = e->GetStaticMethodID(c, "takeCalls", "()[Ljava/lang/String;");
    auto arr = static_cast<jobjectArray>(e->CallStaticObjectMethod(c, m));
    check(e);
    std::vector<std::string> out;
    for (jsize i = 0, n = e->GetArrayLength(arr); i < n; ++i) {
        auto s = static_cast<jstring>(e->GetObjectArrayElement(arr, i));
        out.push_back(javaText(e, s));
        e->DeleteLocalRef(s);
    }
    e->DeleteLocalRef(arr);
    e->DeleteLocalRef(c);
    return out;
}

inline void setTestActivity(bool present) {
    JNIEnv* e = env();
    jclass c = findClass(kTestActivity);
    e->CallStaticVoidMethod(c, e->GetStaticMethodID(c, "setActivity", "(Z)V"), jboolean(present));
    check(e);
    e->DeleteLocalRef(c);
}

/// Number of JNI local references the VM holds as roots (every thread): a call that leaks one
/// makes it grow.
inline int jniLocalRefs() {
    static int count = 0;
    jvmtiEnv* ti = nullptr;
    if (vm()->GetEnv(reinterpret_cast<void**>(&ti), JVMTI_VERSION_1_2) != JNI_OK) return -1;
    jvmtiCapabilities caps{};
    caps.can_tag_objects = 1;
    ti->AddCapabilities(&caps);
    jvmtiHeapCallbacks callbacks;
    std::memset(&callbacks, 0, sizeof callbacks);
    callbacks.heap_reference_callback = [](jvmtiHeapReferenceKind kind, const jvmtiHeapReferenceInfo*, jlong,
                                           jlong, jlong, jlong*, jlong*, jint, void*) -> jint {
        if (kind == JVMTI_HEAP_REFERENCE_JNI_LOCAL) ++count;
        return 0;  // roots only: follow nothing further
    };
    count = 0;
    jvmtiError err = ti->FollowReferences(0, nullptr, nullptr, &callbacks, nullptr);
    ti->DisposeEnvironment();
    return err == JVMTI_ERROR_NONE ? count : -1;
}

}  // namespace jvmtest
