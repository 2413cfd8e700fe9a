// The runners: command-line options, the headless script and its commands, the desktop window.

#include "Runner.h"

#include <tuple>

#include "CommandLine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <limits>
#include <iostream>
#include <memory>
#include <sstream>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Format.h"
#include "engine/Host.h"
#ifndef __ANDROID__
#include "engine/HostPipe.h"  // a host process (posix_spawn) is the desktop's
#endif
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Render.h"
#include "engine/Resources.h"
#include "engine/SettingsStore.h"
#include "engine/UI.h"
#include "engine/Warmup.h"
#include "engine/Window.h"
#include "engine/WindowSettings.h"
#include "art/AppIcon.h"
#include "scenes/Game.h"

namespace app {

namespace {
constexpr float kFrame = 1.0f / 60.0f;

constexpr std::string_view kUsage =
    "usage: topple [--headless] [--seed N] [--screen WxH] [--data-dir DIR] [--host-cmd CMD] [--script FILE|-]\n"
    "              [--realtime] [--art-cache DIR] [--verbose] [--fullscreen] [--window WxH] [--help] [--version]";
}  // namespace

std::optional<Options> parseArgs(int argc, char** argv, int& exitCode, std::ostream& out, std::ostream& err) {
    Options o;
    std::string seed, screen, window;
    CLI::App cli{"Topple: knock the bottles off their platforms with a slingshot.", "topple"};
    cli.set_version_flag("--version", TOPPLE_VERSION, "print the version and exit");
    cli.add_flag("--headless", o.headless, "run without a window, driven by a script (fixed 1/60 s frames)");
    cli.add_option("--seed", seed, "the random seed of a headless run (default 1)")->type_name("N");
    cli.add_option("--screen", screen, "the screen size of a headless run in pixels (default 1920x1080)")
        ->type_name("WxH");
    cli.add_option("--data-dir", o.dataDir, "the folder of the settings store and the log file")->type_name("DIR");
    cli.add_option("--host-cmd", o.hostCmd, "run CMD as the host process, connected by pipes")->type_name("CMD");
    cli.add_option("--script", o.script, "the headless run's script file, or - for standard input (default)")
        ->type_name("FILE|-");
    cli.add_flag("--realtime", o.realtime, "headless: frames paced to the clock, sound through the audio driver");
    cli.add_option("--art-cache", o.artCache, "headless: the disk cache folder of the drawn art (default: none)")
        ->type_name("DIR");
    cli.add_flag("--verbose", o.verbose, "print the debug log on stderr");
    cli.add_flag("--fullscreen", o.fullscreen, "start in fullscreen (F11 toggles it)");
    cli.add_option("--window", window, "the window's size in points (default: as it was left)")->type_name("WxH");
    if (auto code = parseCommandLine(cli, argc, argv, kUsage, out, err)) {
        exitCode = *code;
        return std::nullopt;
    }
    auto refuse = [&](std::string_view why) -> std::optional<Options> {
        err << "topple: " << why << "\n" << kUsage << "\n";
        exitCode = 2;
        return std::nullopt;
    };
    if (!seed.empty()) {
        auto n = eng::parseInt(seed);
        if (!n || *n < 0 || *n > 0xFFFFFFFFll) return refuse("--seed takes a whole number from 0 to 4294967295");
        o.seed = static_cast<std::uint32_t>(*n);
    }
    if (!screen.empty()) {
        auto size = parseSize(screen, 16, 16384);
        if (!size) return refuse("--screen takes WIDTHxHEIGHT in pixels, e.g. 1920x1080");
        std::tie(o.width, o.height) = *size;
    }
    if (!window.empty()) {
        auto size = parseSize(window, 320, 16384);
        if (!size) return refuse("--window takes WIDTHxHEIGHT in points, each from 320 (e.g. 1280x720)");
        std::tie(o.windowWidth, o.windowHeight) = *size;
    }
    if (o.headless && (o.fullscreen || !window.empty()))
        return refuse("--fullscreen and --window are for the window; a headless run takes --screen");
    exitCode = 0;
    return o;
}

namespace {

std::string pathOf(eng::GameObject& o) {
    std::string p = o.name();
    for (eng::Transform* t = o.transform().parent(); t; t = t->parent()) p = t->gameObject().name() + "/" + p;
    return p;
}

// The engine, the game and the settings store, set up the same way for both runners.
struct Session {
    std::unique_ptr<eng::Engine> engine;

    explicit Session(const Options& opt) {
        // The debug log always goes to the data folder's log file; to the terminal only when asked.
        eng::setLogEcho(opt.verbose);
        if (!opt.dataDir.empty()) eng::setPersistentDataPath(opt.dataDir);
        if (eng::createFolder(eng::persistentDataPath()) && !eng::setLogFile(eng::persistentDataPath() / "topple.log"))
            eng::log("Cannot write the log file in " + eng::persistentDataPath().string());
        // A real-time headless run plays its sound through SDL's audio driver (SDL_AUDIODRIVER).
        eng::useHeadlessAudio(opt.headless && !opt.realtime);
        eng::keepAudioRecord(opt.headless);  // only a script reads it
        engine = std::make_unique<eng::Engine>(eng::EngineConfig{opt.width, opt.height, opt.seed});
        if (opt.makeHost) {
            if (auto host = opt.makeHost()) engine->host().setTransport(std::move(host));
        }
#ifndef __ANDROID__
        else if (!opt.hostCmd.empty()) {
            // Running the command is the point of the flag: it is the user's own host process.
            if (auto pipe = eng::HostPipe::start(opt.hostCmd)) engine->host().setTransport(std::move(pipe));
        }
#endif
        // A window keeps the drawn art in the user's cache folder; a headless run touches no
        // cache unless it is given one (tests stay hermetic).
        eng::setArtCacheFolder(opt.headless ? std::filesystem::path(opt.artCache) : eng::userCacheFolder());
        engine->setSettings(std::make_unique<eng::SettingsStore>(eng::persistentDataPath() / "settings.json"));
        game::registerGame();
        eng::loadScene(game::firstScene());
    }
};

// ---------------------------------------------------------------------------------------------
// Script commands
//
// Every command is one row of `Script::commands()`: its name, the arguments it reads (each with its
// kind and range), the message for a line whose arguments do not fit, and its action (a member of
// `Script`). A new command is a row and its action; a range is `Arg::whole(lo, hi)` in the row
// (every number has one: a count or a time beyond it would overflow or never end); words after
// the last argument make a bad line; a key name is a row of `kKeys`. `run` only reads the table.
// ---------------------------------------------------------------------------------------------

/// One argument of a script command: what it reads and, for numbers, the range it must lie in.
struct Arg {
    enum class Kind {
        Number,        // a finite decimal number
        Whole,         // a number with no fraction
        Word,          // one word
        Key,           // one of the names in `kKeys`
        Text,          // the rest of the line, not empty
        OptionalText,  // the rest of the line, maybe empty
    };
    Kind kind;
    double min = -std::numeric_limits<double>::infinity();
    double max = std::numeric_limits<double>::infinity();

    static Arg number(double lo = -std::numeric_limits<double>::infinity(),
                      double hi = std::numeric_limits<double>::infinity()) {
        return {Kind::Number, lo, hi};
    }
    static Arg whole(double lo = -std::numeric_limits<double>::infinity(),
                     double hi = std::numeric_limits<double>::infinity()) {
        return {Kind::Whole, lo, hi};
    }
    static Arg word() { return {Kind::Word}; }
    static Arg key() { return {Kind::Key}; }
    static Arg text() { return {Kind::Text}; }
    static Arg optionalText() { return {Kind::OptionalText}; }
};

/// The key names a script may send, and the keys they press.
constexpr std::pair<std::string_view, eng::Key> kKeys[] = {
    {"back", eng::Key::Back},   {"up", eng::Key::Up},         {"down", eng::Key::Down},
    {"left", eng::Key::Left},   {"right", eng::Key::Right},   {"tab", eng::Key::Tab},
    {"shift-tab", eng::Key::ShiftTab}, {"enter", eng::Key::Enter}, {"space", eng::Key::Space},
    {"f3", eng::Key::F3},       {"f11", eng::Key::F11},
};

/// Largest counts and times a line may ask for, and how far off the screen a pointer may go.
constexpr double kMaxFrames = 1'000'000;     // over four hours of game time
constexpr double kMaxWaitSeconds = 10'000;   // under three hours
constexpr double kMaxDragFrames = 10'000;
constexpr double kMaxPixel = 1'000'000;

/// The app events a script may send (`app NAME`), as the platform would.
constexpr std::pair<std::string_view, eng::AppEvent> kAppEvents[] = {
    {"background", eng::AppEvent::WillEnterBackground}, {"foreground", eng::AppEvent::DidEnterForeground},
    {"lowmemory", eng::AppEvent::LowMemory},            {"renderreset", eng::AppEvent::RenderReset},
    {"focuslost", eng::AppEvent::FocusLost},            {"focusgained", eng::AppEvent::FocusGained},
};
constexpr std::string_view kAppUsage =
    "app takes: background, foreground, lowmemory, renderreset, focuslost, focusgained";

/// One argument as read from a line.
struct Value {
    double number = 0;
    std::string text;
    eng::Key key{};
};
using Args = std::vector<Value>;

/// Reads `wanted` from the rest of a line; nullopt when a word is missing, malformed or out of range.
/// A word left over after them is put in `extra`.
std::optional<Args> readArgs(std::istream& in, const std::vector<Arg>& wanted, std::string& extra) {
    Args out;
    for (const Arg& want : wanted) {
        Value v;
        switch (want.kind) {
            case Arg::Kind::Number:
            case Arg::Kind::Whole: {
                std::string t;
                if (!(in >> t)) return std::nullopt;
                auto d = eng::parseDouble(t);
                if (!d || !std::isfinite(*d)) return std::nullopt;
                v.number = *d;
                if (!(v.number >= want.min && v.number <= want.max)) return std::nullopt;
                if (want.kind == Arg::Kind::Whole && v.number != std::floor(v.number)) return std::nullopt;
                break;
            }
            case Arg::Kind::Word:
                if (!(in >> v.text)) return std::nullopt;
                break;
            case Arg::Kind::Key: {
                in >> v.text;
                auto k = std::find_if(std::begin(kKeys), std::end(kKeys),
                                      [&](auto& e) { return e.first == v.text; });
                if (k == std::end(kKeys)) return std::nullopt;
                v.key = k->second;
                break;
            }
            case Arg::Kind::Text:
            case Arg::Kind::OptionalText: {
                std::string r;
                std::getline(in, r);
                auto b = r.find_first_not_of(' ');
                if (b != std::string::npos) v.text = r.substr(b);
                if (want.kind == Arg::Kind::Text && v.text.empty()) return std::nullopt;
                break;
            }
        }
        out.push_back(std::move(v));
    }
    in >> extra;
    return out;
}

class Script {
public:
    struct Command;
    Script(eng::Engine& e, std::ostream& out, bool realtime = false)
        : engine_(e), out_(out), realtime_(realtime), started_(std::chrono::steady_clock::now()) {}

    /// Runs one line; returns false when the run should end. Sets `error` on a bad line.
    bool run(const std::string& line, std::string& error) {
        const Command* c = nullptr;
        Args args;
        if (!read(line, c, args, error)) return true;
        if (!c) return true;  // blank or a comment
        error = (this->*c->action)(args);
        // The game's own quit (the desktop quit prompt) ends the run as `quit` does.
        return !quit_ && !engine_.quitRequested();
    }

    /// Reads `line` against the table: false with `error` set when it is a bad line; `c` stays
    /// null for a blank line or a comment.
    static bool read(const std::string& line, const Command*& c, Args& args, std::string& error) {
        std::istringstream in(line);
        std::string name;
        in >> name;
        if (name.empty() || name[0] == '#') return true;
        const auto& table = commands();
        auto found = std::find_if(table.begin(), table.end(), [&](const Command& e) { return e.name == name; });
        if (found == table.end()) return !fail(error, "unknown command '" + eng::clipForLog(name, 40) + "'");
        std::string extra;
        auto read = readArgs(in, found->args, extra);
        if (!read) return !fail(error, std::string(found->usage));
        if (!extra.empty())
            return !fail(error, std::string(found->name) + ": unexpected '" + eng::clipForLog(extra, 40) +
                                    "' after the arguments");
        c = &*found;
        args = std::move(*read);
        return true;
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine_.tick(kFrame);
            if (realtime_) {
                // Each frame still takes 1/60 s of game time; it is only held back to the clock.
                ++paced_;
                std::this_thread::sleep_until(started_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                             std::chrono::duration<double>(double(paced_) * kFrame)));
            }
        }
    }

    void dump() {
        // The store writes on a thread of its own: a dump is a point where what it shows of the
        // settings is also on disk, so a script may kill the game right after one (the log too).
        eng::settings().waitForFlush();
        eng::waitForLogFile();
        nlohmann::json j;
        j["frame"] = eng::Time::frameCount();
        j["time"] = eng::Time::time();
        j["scene"] = eng::activeSceneName();
        const eng::Camera& cam = eng::mainCamera();
        j["camera"] = {{"size", {cam.pixelWidth(), cam.pixelHeight()}}, {"halfHeight", cam.orthographicSize},
                       {"timeScale", eng::Time::timeScale()}};
        auto& objects = j["objects"] = nlohmann::json::array();
        for (eng::GameObject* o : eng::allObjects(true)) {
            eng::Vec3 p = o->transform().position();
            nlohmann::json jo{{"path", pathOf(*o)},
                              {"name", o->name()},
                              {"tag", o->tag()},
                              {"active", o->activeInHierarchy()},
                              {"pos", {p.x, p.y, p.z}}};
            if (auto* l = o->getComponent<eng::Label>()) jo["text"] = l->text;
            objects.push_back(std::move(jo));
        }
        // The button with the keyboard focus while the focus shows, else null.
        eng::Button* focus = eng::ui().focusVisible() ? eng::ui().focusedButton() : nullptr;
        j["focus"] = focus ? nlohmann::json(pathOf(focus->gameObject())) : nlohmann::json(nullptr);
        j["statics"] = game::gameStaticsJson();
        j["settings"] = eng::settings().values();
        auto& calls = j["host"] = nlohmann::json::array();
        for (auto& c : eng::host().calls()) {
            nlohmann::json jc{{"method", c.method}, {"ok", c.ok}};
            if (c.arg) jc["arg"] = *c.arg;
            calls.push_back(std::move(jc));
        }
        auto& sounds = j["sounds"] = nlohmann::json::array();
        auto& music = j["music"] = nlohmann::json::array();
        if (eng::AudioSystem* a = eng::audioIfAny()) {
            for (auto& e : a->eventsSince(audioCursor_)) {
                nlohmann::json je{{"frame", e.frame}, {"clip", e.clip}, {"source", e.source}, {"event", e.event}};
                (e.kind == "music" ? music : sounds).push_back(std::move(je));
            }
        }
        j["log"] = eng::logSince(logCursor_);
        // Log lines and labels may carry bytes from a host process: never let them end the run.
        out_ << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
        out_.flush();
    }

    /// A command's work on its read arguments; returns why it failed, or nothing.
    using Action = std::string (Script::*)(const Args&);

    struct Command {
        std::string_view name;
        std::vector<Arg> args;
        std::string_view usage;  // the message for a line whose arguments do not fit
        Action action;
    };

private:
    static const std::vector<Command>& commands() {
        const Arg num = Arg::number(-kMaxPixel, kMaxPixel), word = Arg::word(), text = Arg::text();
        static const std::vector<Command> table = {
            {"press", {num, num}, "press takes X Y", &Script::press},
            {"move", {num, num}, "move takes X Y", &Script::move},
            {"tap", {num, num}, "tap takes X Y", &Script::tap},
            {"release", {}, "", &Script::release},
            {"drag",
             {num, num, num, num, Arg::whole(1, kMaxDragFrames)},
             "drag takes X1 Y1 X2 Y2 FRAMES (FRAMES a whole number from 1 to 10000)",
             &Script::drag},
            {"key", {Arg::key()}, "key takes: back, up, down, left, right, tab, shift-tab, enter, space, f3, f11", &Script::key},
            {"resize",
             {Arg::whole(16, 16384), Arg::whole(16, 16384)},
             "resize takes WIDTH HEIGHT in pixels (whole numbers from 16 to 16384)",
             &Script::resize},
            {"unfocus", {}, "", &Script::unfocus},
            {"frames", {Arg::whole(0, kMaxFrames)}, "frames takes a whole number from 0 to 1000000",
             &Script::runFrames},
            {"wait", {Arg::number(0, kMaxWaitSeconds)}, "wait takes SECONDS of game time, from 0 to 10000",
             &Script::wait},
            {"host", {word, word, Arg::optionalText()}, "host takes OBJECT METHOD [TEXT]", &Script::hostCall},
            {"app", {word}, kAppUsage, &Script::appEvent},
            {"dump", {}, "", &Script::dumpState},
            {"click", {text}, "click takes NAME", &Script::click},
            {"screenshot", {text}, "screenshot takes FILE", &Script::screenshot},
            {"quit", {}, "", &Script::quit},
        };
        return table;
    }

    // ---- the actions, in the table's order ----

    eng::Input& input() { return engine_.input(); }

    static eng::Vec2 pointOf(const Args& a) { return {float(a[0].number), float(a[1].number)}; }

    // A press and a release a frame apart, as a player's finger would.
    void pressAndRelease(eng::Vec2 p) {
        input().pointerDown(p);
        frames(1);
        input().pointerUp(p);
    }

    std::string press(const Args& a) {
        input().pointerDown(pointOf(a));
        return pointerDone(pointOf(a));
    }

    std::string move(const Args& a) {
        input().pointerMove(pointOf(a));
        return pointerDone(pointOf(a));
    }

    std::string tap(const Args& a) {
        pressAndRelease(pointOf(a));
        return pointerDone(pointOf(a));
    }

    // After a pointer command: remember where the pointer is and run a frame.
    std::string pointerDone(eng::Vec2 p) {
        last_ = p;
        frames(1);
        return {};
    }

    std::string release(const Args&) {
        input().pointerUp(last_);
        frames(1);
        return {};
    }

    std::string drag(const Args& a) {
        float x1 = float(a[0].number), y1 = float(a[1].number), x2 = float(a[2].number), y2 = float(a[3].number);
        input().pointerDown({x1, y1});
        frames(1);
        int count = int(a[4].number);
        for (int i = 1; i <= count; ++i) {
            float t = float(i) / float(count);
            input().pointerMove({x1 + (x2 - x1) * t, y1 + (y2 - y1) * t});
            frames(1);
        }
        input().pointerUp({x2, y2});
        last_ = {x2, y2};
        frames(1);
        return {};
    }

    std::string key(const Args& a) {
        input().keyDown(a[0].key);
        frames(1);
        return {};
    }

    // The screen changes shape, as when the player resizes the window or turns the phone.
    std::string resize(const Args& a) {
        eng::mainCamera().setScreenSize(int(a[0].number), int(a[1].number));
        frames(1);
        return {};
    }

    // The window loses focus, as when it is minimised or the app goes to the background.
    std::string unfocus(const Args&) {
        input().loseFocus();
        frames(1);
        return {};
    }

    std::string runFrames(const Args& a) {
        frames(int(a[0].number));
        return {};
    }

    std::string wait(const Args& a) {
        float s = float(a[0].number);
        // Game time may be stopped (time scale 0): give up after the same span of real frames.
        float end = eng::Time::time() + s;
        int guard = int(std::ceil(s / kFrame)) + 2;
        while (eng::Time::time() + 1e-6f < end && guard-- > 0) frames(1);
        return {};
    }

    std::string hostCall(const Args& a) {
        eng::host().deliver(a[0].text, a[1].text, a[2].text);
        frames(1);
        return {};
    }

    // The platform's word about the app, between two frames (no frame runs).
    std::string appEvent(const Args& a) {
        auto e = std::find_if(std::begin(kAppEvents), std::end(kAppEvents), [&](auto& p) { return p.first == a[0].text; });
        if (e == std::end(kAppEvents)) return std::string(kAppUsage);
        engine_.appEvent(e->second);
        return {};
    }

    std::string dumpState(const Args&) {
        dump();
        return {};
    }

    std::string click(const Args& a) {
        const std::string& name = a[0].text;
        eng::GameObject* o = eng::find(name);
        eng::Button* b = o ? o->getComponent<eng::Button>() : nullptr;
        eng::UIRect* r = o ? o->getComponent<eng::UIRect>() : nullptr;
        if (!b || !r) return "click: no active button named '" + name + "'";
        // A real press and release at the button's centre.
        eng::Vec2 c = r->screenRect().center();
        pressAndRelease(c);
        return pointerDone(c);
    }

    std::string screenshot(const Args& a) {
        if (!eng::renderer().screenshot(a[0].text)) return "screenshot: could not write '" + a[0].text + "'";
        return {};
    }

    std::string quit(const Args&) {
        quit_ = true;
        return {};
    }

    static bool fail(std::string& error, std::string what) {
        error = std::move(what);
        return true;
    }

    eng::Engine& engine_;
    std::ostream& out_;
    eng::Vec2 last_;
    std::size_t logCursor_ = 0;
    std::size_t audioCursor_ = 0;
    bool quit_ = false;
    bool realtime_ = false;
    std::chrono::steady_clock::time_point started_;
    std::uint64_t paced_ = 0;
};

// The last flush of a run; says so on stderr when it failed (the store has logged why).
bool flushAtExit() {
    // The store writes on its own thread: the run ends only once the write is on disk.
    bool queued = eng::settings().flush();
    bool saved = eng::settings().waitForFlush() && queued;
    eng::waitForLogFile();  // the log has its own writer too
    if (saved) return true;
    std::cerr << "topple: the settings could not be saved to " << eng::settings().file().string() << "\n";
    return false;
}

}  // namespace

std::optional<std::string> checkScriptLine(const std::string& line) {
    const Script::Command* c = nullptr;
    Args args;
    std::string error;
    if (Script::read(line, c, args, error)) return std::nullopt;
    return error;
}

int runHeadless(const Options& opt, std::istream& in, std::ostream& out) {
    Session session(opt);
    Script script(*session.engine, out, opt.realtime);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string error;
        bool go = script.run(line, error);
        if (!error.empty()) {
            std::cerr << "topple: script line " << lineNo << ": " << error << "\n";
            // What the lines before it wrote is kept, as quit would have kept it.
            flushAtExit();
            return 2;
        }
        if (!go) break;
    }
    if (opt.realtime)
        if (eng::AudioSystem* a = eng::audioIfAny(); a && !a->mixReport().empty()) eng::log(a->mixReport());
    return flushAtExit() ? 0 : 1;
}

int runWindowed(const Options& opt) {
    eng::warmUpGlDriver();  // first: it sets the environment the GL driver reads
    eng::warmUpFontLookup();
    Session session(opt);
    eng::WindowOptions w;
    w.remember = true;
    if (opt.windowWidth > 0) {
        w.width = opt.windowWidth;
        w.height = opt.windowHeight;
        w.keepSize = true;
    }
    w.fullscreen = opt.fullscreen;
    w.drawIcon = [] { return game::drawAppIcon(64); };
    // The loading screen's art is made while the window and its renderer are being set up, for
    // the height the window will open with (as it was left, unless --window says otherwise).
    eng::WindowGeometry opening;
    opening.width = w.width;
    opening.height = w.height;
    if (!w.keepSize) opening = eng::loadWindowGeometry(eng::settings(), opening);
    eng::prefetchFirstArt(opening.height);
    int rc = eng::runDesktop(*session.engine, w);
    bool saved = flushAtExit();
    return rc != 0 ? rc : saved ? 0 : 1;
}

}  // namespace app
