/*
 * Carries calls between the game and an Android activity through JNI. Outward, HostJni::call finds
 * the activity in a static field of the configured class and calls a void method on it by name,
 * with no argument or one String. Inward, Java's sendMessage reaches hostJniSendMessage, which
 * checks lengths and puts a callback into one process-wide queue; poll later takes a frame's share
 * from it. Texts cross as UTF-16 and are UTF-8 on the game's side. registerHostJniCallbacks binds
 * sendMessage, and create tries that once.
 */
#include "engine/HostJni.h"

#include <deque>
#include <mutex>
#include <utility>

#include "engine/Format.h"
#include "engine/HostLimits.h"
#include "engine/Log.h"

namespace eng {

// ---------------------------------------------------------------------------------------------
// Texts

std::u16string utf8ToUtf16(std::string_view s) {
    std::u16string out;
    // Enough for any input: no UTF-8 byte yields more than one UTF-16 unit, and a bad byte yields
    // exactly one.
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp = 0;
        std::size_t len = 0;
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if (c >= 0xC2 && c <= 0xDF) {
            cp = c & 0x1F;
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            cp = c & 0x0F;
            len = 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            cp = c & 0x07;
            len = 4;
        }
        // A length of 0 means that no lead byte matched: 0x80 to 0xC1, or 0xF5 and up. 0xC0 and
        // 0xC1 could only begin overlong two-byte forms, so the check below needs no case for
        // length 2. A sequence cut off by the end of the text fails here, before a byte past it is
        // read.
        bool ok = len > 0 && i + len <= s.size();
        // Each continuation byte adds six bits. For E2 82 AC, cp goes from 0x2 to 0x82 to 0x20AC.
        for (std::size_t k = 1; ok && k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            ok = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if (ok && ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                   (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (!ok) {
            out += u'\uFFFD';
            // Only one byte is skipped, so a good character right after a broken lead byte
            // survives: E2 41 becomes U+FFFD and "A".
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            // Splits the value into a surrogate pair. U+1F600 leaves 0xF600; its upper ten bits,
            // 0x3D, give D83D and its lower ten, 0x200, give DE00.
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
        i += len;
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        // A high surrogate followed by a low one is joined into one code point, and the extra ++i
        // steps over the low half. A surrogate without its partner becomes U+FFFD, since UTF-8 may
        // not encode one.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        // The value picks a length of one to four bytes. U+00E9 takes two: 0xC0 | 0x3 is C3 and
        // 0x80 | 0x29 is A9.
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

namespace {

// ---------------------------------------------------------------------------------------------
// The process's queue of callbacks. Filled from any thread, drained on the main thread; it never
// logs from the sending thread (the log is the main thread's): what it drops is counted and told
// at the next drain.

struct Inbox {
    // Guards all the fields below.
    std::mutex m;
    std::deque<HostTransport::Callback> queue;
    // Sum of the name and text sizes in `queue`; it must change with every push and pop, as the
    // byte limit relies on it.
    std::size_t bytes = 0;
    // droppedFull counts callbacks refused because the queue had no room, droppedLong those with a
    // text or name over its own limit. poll reports both and sets them back to zero.
    std::size_t droppedFull = 0, droppedLong = 0;
    std::string lastDropped;  // "Object.Method" of the last one dropped
};

Inbox& inbox() {
    static Inbox* box = new Inbox();  // never destroyed: a Java thread may still send at exit
    return *box;
}

void dropTooLong(const std::string& object, const std::string& method) {
    Inbox& box = inbox();
    std::lock_guard lock(box.m);
    ++box.droppedLong;
    box.lastDropped = hostlimits::forLog(object) + "." + hostlimits::forLog(method);
}

void enqueue(HostTransport::Callback cb) {
    // Lengths are checked before the lock is taken: dropTooLong locks the same mutex, which is not
    // recursive.
    if (cb.text.size() > hostlimits::textBytes || cb.object.size() > hostlimits::nameBytes ||
        cb.method.size() > hostlimits::nameBytes) {
        dropTooLong(cb.object, cb.method);
        return;
    }
    Inbox& box = inbox();
    std::lock_guard lock(box.m);
    const std::size_t size = cb.object.size() + cb.method.size() + cb.text.size();
    // With no room left the new callback is refused and the older ones keep their place and order.
    if (box.queue.size() >= hostlimits::pendingCallbacks || box.bytes + size > hostlimits::pendingBytes) {
        ++box.droppedFull;
        box.lastDropped = cb.object + "." + cb.method;
        return;
    }
    box.bytes += size;
    box.queue.push_back(std::move(cb));
}

// A Java string as UTF-8, through its UTF-16 characters; null reads as "".
std::string fromJava(JNIEnv* env, jstring s) {
    if (!s) return {};
    const jsize n = env->GetStringLength(s);
    // JNI's own UTF functions use a modified UTF-8, which writes characters past U+FFFF as two
    // encoded surrogates, so the UTF-16 units are read and converted here. The explicit length
    // keeps embedded zero characters.
    const jchar* chars = env->GetStringChars(s, nullptr);
    if (!chars) {
        env->ExceptionClear();  // out of memory
        return {};
    }
    static_assert(sizeof(jchar) == sizeof(char16_t));
    std::string out =
        utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(chars), std::size_t(n)));
    env->ReleaseStringChars(s, chars);
    return out;
}

void JNICALL nativeSendMessage(JNIEnv* env, jclass, jstring object, jstring method, jstring text) {
    hostJniSendMessage(env, object, method, text);
}

// ---------------------------------------------------------------------------------------------
// Calls

/// A local reference deleted when it goes out of scope.
template <class T>
class Local {
public:
    Local(JNIEnv* env, T ref) : env_(env), ref_(ref) {}
    // JNI frees local references by itself only when a native method returns to Java or the thread
    // detaches. A game thread that calls out again and again would otherwise pile them up.
    ~Local() {
        if (ref_) env_->DeleteLocalRef(ref_);
    }
    Local(const Local&) = delete;
    Local& operator=(const Local&) = delete;
    T get() const { return ref_; }
    explicit operator bool() const { return ref_ != nullptr; }

private:
    JNIEnv* env_;
    T ref_;
};

/// Clears a pending exception and returns its text (its toString()), or "" when none is pending.
std::string takeException(JNIEnv* env) {
    if (!env->ExceptionCheck()) return {};
    // The exception object is fetched before the clear, which would lose it, and cleared before
    // the lookups below, because most JNI functions may not be called with one pending.
    Local<jthrowable> t(env, env->ExceptionOccurred());
    env->ExceptionClear();
    std::string text = "a Java exception";
    if (!t) return text;
    Local<jclass> cls(env, env->GetObjectClass(t.get()));
    jmethodID toString = cls ? env->GetMethodID(cls.get(), "toString", "()Ljava/lang/String;") : nullptr;
    if (toString) {
        Local<jstring> s(env, static_cast<jstring>(env->CallObjectMethod(t.get(), toString)));
        // If toString is not found, throws or returns null, the general text above stands.
        if (!env->ExceptionCheck() && s) text = fromJava(env, s.get());
    }
    env->ExceptionClear();  // toString itself may have thrown
    return text;
}

// Detaches a thread that a call attached, when that thread ends (the JVM requires it).
struct AttachedThread {
    JavaVM* vm = nullptr;
    ~AttachedThread() {
        if (vm) vm->DetachCurrentThread();
    }
};

JNIEnv* envOfThisThread(JavaVM* vm, std::string& error) {
    JNIEnv* env = nullptr;
    jint rc = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    // Taken by threads that Java started and by those attached in an earlier call.
    if (rc == JNI_OK) return env;
    if (rc != JNI_EDETACHED) {
        error = "the Java VM gave no JNI environment (" + formatInt(rc) + ")";
        return nullptr;
    }
#ifdef __ANDROID__
    rc = vm->AttachCurrentThread(&env, nullptr);
#else
    rc = vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
#endif
    if (rc != JNI_OK || !env) {
        error = "this thread could not be attached to the Java VM (" + formatInt(rc) + ")";
        return nullptr;
    }
    // Reached only after this function attached the thread itself, so a thread that Java owns is
    // not detached by it. The thread_local's destructor runs when the thread ends.
    thread_local AttachedThread attached;
    attached.vm = vm;
    return env;
}

// Refuses spaces, control characters and the punctuation of JNI signatures and class names. The
// comparison is unsigned, so bytes from 0x80 up pass and names outside ASCII remain possible.
bool validMethodName(const std::string& m) {
    if (m.empty() || m.size() > hostlimits::nameBytes) return false;
    for (char c : m)
        if (static_cast<unsigned char>(c) <= ' ' || c == '(' || c == ')' || c == ';' || c == '/' || c == '.')
            return false;
    return true;
}

// JNI writes class names with slashes; messages show "a/b/C" as "a.b.C".
std::string dotted(std::string name) {
    for (char& c : name)
        if (c == '/') c = '.';
    return name;
}

}  // namespace

void hostJniSendMessage(JNIEnv* env, jstring object, jstring method, jstring text) {
    // A text longer in UTF-16 units than the limit is longer in UTF-8 bytes too: refused before
    // it is copied, however large.
    auto units = [env](jstring s) { return s ? std::size_t(env->GetStringLength(s)) : 0; };
    if (units(text) > hostlimits::textBytes || units(object) > hostlimits::nameBytes ||
        units(method) > hostlimits::nameBytes) {
        // A name over its limit is replaced by fixed words instead of being copied; the others are
        // converted, so the report can still tell which callback was dropped.
        dropTooLong(
            units(object) > hostlimits::nameBytes ? std::string("(a long name)") : fromJava(env, object),
            units(method) > hostlimits::nameBytes ? std::string("(a long name)") : fromJava(env, method));
        return;
    }
    // enqueue checks again in UTF-8 bytes, because one unit can take up to three: a text of "é"
    // characters just within the unit limit is twice as long there and is refused.
    enqueue({fromJava(env, object), fromJava(env, method), fromJava(env, text)});
}

bool registerHostJniCallbacks(JNIEnv* env, jclass cls) {
    JNINativeMethod m{const_cast<char*>("sendMessage"),
                      const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"),
                      reinterpret_cast<void*>(&nativeSendMessage)};
    if (env->RegisterNatives(cls, &m, 1) == 0) return true;
    // A failed registration leaves an exception pending, which must be cleared before the caller
    // uses JNI again.
    takeException(env);
    return false;
}

// Returns null only for a null `vm`. A missing class or a failed registration is just logged and
// the bridge is still returned, since call looks the class up afresh each time.
std::unique_ptr<HostJni> HostJni::create(JavaVM* vm, std::string activityClass) {
    if (!vm) return nullptr;
    std::unique_ptr<HostJni> h(new HostJni(vm, std::move(activityClass)));
    std::string error;
    if (JNIEnv* env = envOfThisThread(vm, error)) {
        Local<jclass> cls(env, env->FindClass(h->class_.c_str()));
        if (!cls)
            log("Host: no class " + dotted(h->class_) + " yet (" + takeException(env) + ")");
        else if (!registerHostJniCallbacks(env, cls.get()))
            log("Host: " + dotted(h->class_) + " declares no native sendMessage(String, String, String)");
    } else {
        log("Host: " + error);
    }
    return h;
}

bool HostJni::call(const std::string& method, const std::optional<std::string>& arg, std::string& error) {
    if (!validMethodName(method)) {
        error = hostlimits::forLog(method);  // appended, not joined: GCC 12 warns falsely on the join
        error.insert(0, 1, '\'');
        error += "' is not a method name";
        return false;
    }
    JNIEnv* env = envOfThisThread(vm_, error);
    if (!env) return false;
    if (env->ExceptionCheck()) takeException(env);  // never call into Java with one pending

    Local<jclass> cls(env, env->FindClass(class_.c_str()));
    if (!cls) {
        error = "no host activity class " + dotted(class_) + " (" + takeException(env) + ")";
        return false;
    }
    jfieldID field = env->GetStaticFieldID(cls.get(), "currentActivity", "Landroid/app/Activity;");
    if (!field) {
        error = dotted(class_) + " has no static currentActivity (" + takeException(env) + ")";
        return false;
    }
    // Read on each call and not kept, so a call goes to whichever activity the field holds at that
    // moment.
    Local<jobject> activity(env, env->GetStaticObjectField(cls.get(), field));
    if (!activity) {
        error = "no current activity";
        return false;
    }
    // The activity's actual class is searched, not the field's declared type, which would lack
    // methods added by a subclass.
    Local<jclass> activityClass(env, env->GetObjectClass(activity.get()));
    // The signature must match exactly. An empty text still selects the String form; only an
    // absent argument selects "()V".
    const char* signature = arg ? "(Ljava/lang/String;)V" : "()V";
    jmethodID m = env->GetMethodID(activityClass.get(), method.c_str(), signature);
    if (!m) {
        takeException(env);  // NoSuchMethodError
        error = "the host activity has no method " + method + signature;
        return false;
    }
    if (arg) {
        const std::u16string text = utf8ToUtf16(*arg);
        Local<jstring> s(env,
                         env->NewString(reinterpret_cast<const jchar*>(text.data()), jsize(text.size())));
        if (!s) {
            error = "the text could not be made (" + takeException(env) + ")";
            return false;
        }
        env->CallVoidMethod(activity.get(), m, s.get());
    } else {
        env->CallVoidMethod(activity.get(), m);
    }
    // A Java exception does not unwind C++ code; it stays pending until it is checked for and
    // cleared, which takeException does.
    if (env->ExceptionCheck()) {
        error = method + " threw " + takeException(env);
        return false;
    }
    return true;
}

std::vector<HostTransport::Callback> HostJni::poll() {
    std::vector<Callback> out;
    std::size_t droppedFull = 0, droppedLong = 0;
    std::string lastDropped;
    {
        Inbox& box = inbox();
        std::lock_guard lock(box.m);
        std::size_t bytes = 0;
        while (!box.queue.empty() && out.size() < hostlimits::callbacksPerFrame) {
            Callback& cb = box.queue.front();
            // Measured before the move below empties the strings.
            const std::size_t size = cb.object.size() + cb.method.size() + cb.text.size();
            // The first callback goes whatever its size, so one larger than the frame's byte limit
            // cannot block the queue.
            if (!out.empty() && bytes + size > hostlimits::bytesPerFrame) break;
            bytes += size;
            box.bytes -= size;
            out.push_back(std::move(cb));
            box.queue.pop_front();
        }
        // The counts are taken and zeroed under the lock but logged after it is released, so a
        // sending thread does not wait for the log.
        droppedFull = std::exchange(box.droppedFull, 0);
        droppedLong = std::exchange(box.droppedLong, 0);
        lastDropped = std::move(box.lastDropped);
        // A moved-from string has an unspecified value, so it is emptied explicitly.
        box.lastDropped.clear();
    }
    if (droppedFull)
        log("Host sent " + formatInt(long(droppedFull)) +
            " callbacks while the game did not read them; dropped (last: " + lastDropped + ")");
    if (droppedLong)
        log("Host sent " + formatInt(long(droppedLong)) + " callbacks with a text longer than " +
            formatInt(long(hostlimits::textBytes)) + " bytes or a name longer than " +
            formatInt(long(hostlimits::nameBytes)) + "; dropped (last: " + lastDropped + ")");
    return out;
}

}  // namespace eng
