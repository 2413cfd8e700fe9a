// The game on Android. SDL's activity (ToppleActivity extends it) loads libmain.so and runs
// SDL_main on its own Java thread; the game runs there in SDL's window, exactly as the desktop's
// window runner does, with the host activity reached through JNI. Content is read from the APK's
// assets and the settings live in the app's internal storage (see engine/Resources.h).

#include <SDL.h>
#include <SDL_main.h>
#include <jni.h>

#include <memory>

#include "Runner.h"
#include "engine/HostJni.h"

namespace {
constexpr const char* kHostActivity = "org/topple/game/ToppleActivity";
}  // namespace

// The native half of ToppleActivity.sendMessage, exported under its JNI name so that it is bound
// from the moment the library is loaded: a callback sent before the game made its transport
// waits in the queue.
extern "C" JNIEXPORT void JNICALL Java_org_topple_game_ToppleActivity_sendMessage(JNIEnv* env, jclass,
                                                                                  jstring object,
                                                                                  jstring method,
                                                                                  jstring text) {
    eng::hostJniSendMessage(env, object, method, text);
}

int main(int, char*[]) {  // SDL_main.h makes this SDL_main, which SDL's activity calls
    // Before SDL starts. The window loop stops drawing in the background itself, so SDL need not
    // block it there: the background event reaches the game (which pauses, and flushes its
    // settings) on the game's thread, before Android may end the process.
    SDL_SetHint(SDL_HINT_ANDROID_BLOCK_ON_PAUSE, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");  // the back key is the game's
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
    app::Options opt;
    opt.verbose = true;  // the debug log to logcat as well (the app has no terminal to be quiet in)
    opt.makeHost = []() -> std::unique_ptr<eng::HostTransport> {
        auto* env = static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv());
        JavaVM* vm = nullptr;
        if (!env || env->GetJavaVM(&vm) != JNI_OK) return nullptr;
        return eng::HostJni::create(vm, kHostActivity);
    };
    return app::runWindowed(opt);
}
