#pragma once
// The host activity reached through JNI: Android's activity, or a desktop JVM in tests.
//
// A call finds the host activity class by name, reads its static `currentActivity` (an
// android.app.Activity), looks the method up by name as ()V or (Ljava/lang/String;)V and calls
// it. Nothing is cached between calls, every local reference made is deleted before the call
// returns, and a Java exception becomes the call's failure text and is cleared, never left
// pending for the next JNI call.
//
// Callbacks come through the class's static native sendMessage(String object, String method,
// String text), which may run on any Java thread (the UI thread on Android). It only queues,
// under a lock; the engine drains the queue at the start of each frame on the main thread, at
// most hostlimits::callbacksPerFrame at a time. The queue belongs to the process, so callbacks
// sent before the transport exists wait for it.
//
// Texts cross as UTF-16 (NewString, GetStringChars), not as JNI's modified UTF-8, so
// characters outside the basic plane and NUL arrive whole. Bytes that are not UTF-8, and
// unpaired surrogates from Java, become U+FFFD.

#include <jni.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Host.h"

namespace eng {

/// UTF-8 to UTF-16; each byte of an invalid sequence becomes U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);
/// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);

/// The body of the native sendMessage(String, String, String): queues one callback. Safe on any
/// thread. A class that exports its native method by JNI name (Android's host) calls this.
void hostJniSendMessage(JNIEnv* env, jstring object, jstring method, jstring text);
/// Binds the static native `sendMessage(String, String, String)` of `cls` to the queue.
/// Returns false (exception cleared) when the class declares no such native method.
bool registerHostJniCallbacks(JNIEnv* env, jclass cls);

class HostJni : public HostTransport {
public:
    /// Calls the host activity class `activityClass` (JNI form: "org/topple/game/ToppleActivity")
    /// of `vm`. Registers sendMessage on the class when it is found from this thread (a class
    /// that exports it by name needs no registration). Returns nullptr when `vm` is null.
    static std::unique_ptr<HostJni> create(JavaVM* vm, std::string activityClass);
    ~HostJni() override = default;

    /// One call; on a thread that is not attached yet it attaches it (detached at thread exit).
    bool call(const std::string& method, const std::optional<std::string>& arg, std::string& error) override;
    /// Callbacks queued since the last poll, at most hostlimits::callbacksPerFrame of them.
    std::vector<Callback> poll() override;

    const std::string& activityClass() const { return class_; }

private:
    HostJni(JavaVM* vm, std::string activityClass) : vm_(vm), class_(std::move(activityClass)) {}
    JavaVM* vm_;
    std::string class_;
};

}  // namespace eng
