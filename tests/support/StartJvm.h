#pragma once
// Starting the one Java VM a process may have, with the given -D/-X options, for the JNI tests and
// the JNI benchmark.

#include <jni.h>

#include <string>
#include <vector>

namespace jvmtest {

/// A new VM with `opts` (unrecognised options refused), or nullptr when it did not start.
inline JavaVM* startJvm(std::vector<std::string> opts) {
    std::vector<JavaVMOption> options(opts.size());
    for (std::size_t i = 0; i < opts.size(); ++i) options[i].optionString = opts[i].data();
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = jint(options.size());
    args.options = options.data();
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM* created = nullptr;
    JNIEnv* env = nullptr;
    return JNI_CreateJavaVM(&created, reinterpret_cast<void**>(&env), &args) == JNI_OK ? created : nullptr;
}

}  // namespace jvmtest
