#include "Runner.h"

#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Format.h"
#include "engine/Host.h"
#include "engine/HostPipe.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Render.h"
#include "engine/Resources.h"
#include "engine/SettingsStore.h"
#include "engine/UI.h"
#include "engine/Window.h"
#include "scenes/Game.h"

namespace app {

namespace {
constexpr float kFrame = 1.0f / 60.0f;

void usage() {
    std::cerr << "usage: topple [--headless] [--seed N] [--screen WxH] [--data-dir DIR] [--host-cmd CMD]"
                 " [--script FILE|-]\n";
}
}  // namespace

std::optional<Options> parseArgs(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto value = [&](std::string_view flag) -> std::optional<std::string> {
            if (i + 1 >= argc) {
                std::cerr << "topple: " << flag << " needs a value\n";
                return std::nullopt;
            }
            return std::string(argv[++i]);
        };
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--seed") {
            auto v = value(a);
            auto n = v ? eng::parseInt(*v) : std::nullopt;
            if (!n || *n < 0 || *n > 0xFFFFFFFFll) {
                std::cerr << "topple: --seed takes a whole number from 0 to 4294967295\n";
                return std::nullopt;
            }
            o.seed = static_cast<std::uint32_t>(*n);
        } else if (a == "--screen") {
            auto v = value(a);
            if (!v) return std::nullopt;
            auto x = v->find('x');
            auto w = x == std::string::npos ? std::nullopt : eng::parseInt(std::string_view(*v).substr(0, x));
            auto h = x == std::string::npos ? std::nullopt : eng::parseInt(std::string_view(*v).substr(x + 1));
            if (!w || !h || *w < 16 || *h < 16 || *w > 16384 || *h > 16384) {
                std::cerr << "topple: --screen takes WIDTHxHEIGHT in pixels, e.g. 1920x1080\n";
                return std::nullopt;
            }
            o.width = int(*w);
            o.height = int(*h);
        } else if (a == "--data-dir") {
            auto v = value(a);
            if (!v) return std::nullopt;
            o.dataDir = *v;
        } else if (a == "--host-cmd") {
            auto v = value(a);
            if (!v) return std::nullopt;
            o.hostCmd = *v;
        } else if (a == "--script") {
            auto v = value(a);
            if (!v) return std::nullopt;
            o.script = *v;
        } else if (a == "--help" || a == "-h") {
            usage();
            return std::nullopt;
        } else {
            std::cerr << "topple: unknown option '" << a << "'\n";
            usage();
            return std::nullopt;
        }
    }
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
        eng::useHeadlessAudio(opt.headless);
        engine = std::make_unique<eng::Engine>(eng::EngineConfig{opt.width, opt.height, opt.seed});
        if (!opt.hostCmd.empty()) {
            // Running the command is the point of the flag: it is the user's own host process.
            if (auto pipe = eng::HostPipe::start(opt.hostCmd)) engine->host().setTransport(std::move(pipe));
        }
        if (!opt.dataDir.empty()) eng::setPersistentDataPath(opt.dataDir);
        eng::createFolder(eng::persistentDataPath());
        engine->setSettings(std::make_unique<eng::SettingsStore>(eng::persistentDataPath() / "settings.json"));
        game::registerGame();
        eng::loadScene(game::firstScene());
    }
};

class Script {
public:
    Script(eng::Engine& e, std::ostream& out) : engine_(e), out_(out) {}

    /// Runs one line; returns false when the run should end. Sets `error` on a bad line.
    bool run(const std::string& line, std::string& error) {
        std::istringstream in(line);
        std::string cmd;
        in >> cmd;
        if (cmd.empty() || cmd[0] == '#') return true;
        auto num = [&](float& v) {
            std::string t;
            if (!(in >> t)) return false;
            auto d = eng::parseDouble(t);
            if (!d || !std::isfinite(*d)) return false;
            v = float(*d);
            return true;
        };
        auto rest = [&] {
            std::string r;
            std::getline(in, r);
            auto b = r.find_first_not_of(' ');
            return b == std::string::npos ? std::string() : r.substr(b);
        };
        auto& input = engine_.input();
        if (cmd == "press" || cmd == "move" || cmd == "tap") {
            float x, y;
            if (!num(x) || !num(y)) return fail(error, cmd + " takes X Y");
            if (cmd == "press") input.pointerDown({x, y});
            if (cmd == "move") input.pointerMove({x, y});
            if (cmd == "tap") {
                input.pointerDown({x, y});
                frames(1);
                input.pointerUp({x, y});
            }
            last_ = {x, y};
            frames(1);
        } else if (cmd == "release") {
            input.pointerUp(last_);
            frames(1);
        } else if (cmd == "drag") {
            float x1, y1, x2, y2, n;
            if (!num(x1) || !num(y1) || !num(x2) || !num(y2) || !num(n) || n < 1 || n != std::floor(n))
                return fail(error, "drag takes X1 Y1 X2 Y2 FRAMES (FRAMES a whole number, at least 1)");
            input.pointerDown({x1, y1});
            frames(1);
            int count = int(n);
            for (int i = 1; i <= count; ++i) {
                float t = float(i) / float(count);
                input.pointerMove({x1 + (x2 - x1) * t, y1 + (y2 - y1) * t});
                frames(1);
            }
            input.pointerUp({x2, y2});
            last_ = {x2, y2};
            frames(1);
        } else if (cmd == "key") {
            std::string k;
            in >> k;
            if (k != "back") return fail(error, "key takes: back");
            input.keyDown(eng::Key::Back);
            frames(1);
        } else if (cmd == "frames") {
            float n;
            if (!num(n) || n < 0 || n != std::floor(n)) return fail(error, "frames takes a whole number");
            frames(int(n));
        } else if (cmd == "wait") {
            float s;
            if (!num(s) || s < 0) return fail(error, "wait takes SECONDS of game time");
            // Game time may be stopped (time scale 0): give up after the same span of real frames.
            float end = eng::Time::time() + s;
            int guard = int(std::ceil(s / kFrame)) + 2;
            while (eng::Time::time() + 1e-6f < end && guard-- > 0) frames(1);
        } else if (cmd == "host") {
            std::string obj, method;
            if (!(in >> obj >> method)) return fail(error, "host takes OBJECT METHOD [TEXT]");
            eng::host().deliver(obj, method, rest());
            frames(1);
        } else if (cmd == "dump") {
            dump();
        } else if (cmd == "click") {
            std::string name = rest();
            if (name.empty()) return fail(error, "click takes NAME");
            eng::GameObject* o = eng::find(name);
            eng::Button* b = o ? o->getComponent<eng::Button>() : nullptr;
            eng::UIRect* r = o ? o->getComponent<eng::UIRect>() : nullptr;
            if (!b || !r) return fail(error, "click: no active button named '" + name + "'");
            // A real press and release at the button's centre, as a player's finger would.
            eng::Vec2 c = r->screenRect().center();
            input.pointerDown(c);
            frames(1);
            input.pointerUp(c);
            last_ = c;
            frames(1);
        } else if (cmd == "screenshot") {
            std::string file = rest();
            if (file.empty()) return fail(error, "screenshot takes FILE");
            if (!eng::renderer().screenshot(file)) return fail(error, "screenshot: could not write '" + file + "'");
        } else if (cmd == "quit") {
            return false;
        } else {
            return fail(error, "unknown command '" + cmd + "'");
        }
        return true;
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine_.tick(kFrame);
    }

    void dump() {
        nlohmann::json j;
        j["frame"] = eng::Time::frameCount();
        j["time"] = eng::Time::time();
        j["scene"] = eng::activeSceneName();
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

private:
    static bool fail(std::string& error, std::string what) {
        error = std::move(what);
        return true;
    }

    eng::Engine& engine_;
    std::ostream& out_;
    eng::Vec2 last_;
    std::size_t logCursor_ = 0;
    std::size_t audioCursor_ = 0;
};

}  // namespace

int runHeadless(const Options& opt, std::istream& in, std::ostream& out) {
    Session session(opt);
    Script script(*session.engine, out);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string error;
        bool go = script.run(line, error);
        if (!error.empty()) {
            std::cerr << "topple: script line " << lineNo << ": " << error << "\n";
            return 2;
        }
        if (!go) break;
    }
    eng::settings().flush();
    return 0;
}

int runWindowed(const Options& opt) {
    Session session(opt);
    eng::WindowOptions w;
    int rc = eng::runDesktop(*session.engine, w);
    eng::settings().flush();
    return rc;
}

}  // namespace app
