// The level file reader: every field checked, every error named by file, path and reason.
//
// Sections: The field reader · The level's parts · Files

#include "layout/LevelFile.h"

#include <cmath>
#include <initializer_list>

#include <nlohmann/json.hpp>

#include "art/BottleKinds.h"
#include "engine/Format.h"
#include "engine/Log.h"
#include "engine/Resources.h"

namespace layout {
namespace {

// ---------------------------------------------------------------------------------------------
// The field reader

using nlohmann::json;

/// Thrown inside the reader with the JSON path and the reason; caught once in parseLevel.
struct Bad {
    // The path names the field from the top, as in "platforms[2].width"; a fault of the whole
    // document uses "(top)".
    std::string path, reason;
};

// An empty path stands for the top object, so its fields get no leading dot.
std::string key(const std::string& path, const std::string& k) { return path.empty() ? k : path + "." + k; }
std::string idx(const std::string& path, std::size_t i) { return path + "[" + eng::formatInt(static_cast<long long>(i)) + "]"; }

/// Reads the fields of one JSON object, remembering which were used so unknown ones are refused.
class Obj {
public:
    // Keeps only a reference to the JSON value, so the parsed document must outlive this reader.
    Obj(const json& j, std::string path) : j_(j), path_(std::move(path)) {
        // Uses path_ because the parameter has already been moved from.
        if (!j.is_object()) throw Bad{path_.empty() ? "(top)" : path_, "expected an object"};
    }
    const std::string& path() const { return path_; }

    // Does not mark the field as used; a caller that finds it must still read it through at()
    // before finish().
    bool has(const char* k) const { return j_.contains(k); }
    // Records the name even when the field is absent. An absent optional field gives a shared
    // null, static so that the returned reference stays valid.
    const json& at(const char* k, bool required = true) {
        used_.push_back(k);
        if (!j_.contains(k)) {
            if (required) throw Bad{key(path_, k), "missing"};
            static const json none;
            return none;
        }
        return j_.at(k);
    }
    bool boolean(const char* k) {
        const json& v = at(k);
        if (!v.is_boolean()) throw Bad{key(path_, k), "expected true or false"};
        return v.get<bool>();
    }
    // Passing a default makes the field optional, and an explicit null then counts as absent. The
    // limits are inclusive and are not applied to the default.
    int integer(const char* k, int lo, int hi, std::optional<int> def = std::nullopt) {
        const json& v = at(k, !def);
        if (v.is_null() && def) return *def;
        if (!v.is_number_integer()) throw Bad{key(path_, k), "expected a whole number"};
        // Checked as a 64-bit value before narrowing, so 5000000000 is refused instead of turning
        // into some other int.
        long long n = v.get<long long>();
        if (n < lo || n > hi)
            throw Bad{key(path_, k), "must be from " + eng::formatInt(lo) + " to " + eng::formatInt(hi) + ", is " +
                                         eng::formatInt(n)};
        return int(n);
    }
    float number(const char* k, float lo, float hi, std::optional<float> def = std::nullopt) {
        const json& v = at(k, !def);
        if (v.is_null() && def) return *def;
        return checkNumber(v, key(path_, k), lo, hi);
    }
    // Returns at the first match; the list of choices built on the way is used only in the error
    // message.
    std::string text(const char* k, std::initializer_list<const char*> allowed, std::optional<std::string> def = std::nullopt) {
        const json& v = at(k, !def);
        if (v.is_null() && def) return *def;
        if (!v.is_string()) throw Bad{key(path_, k), "expected a text"};
        std::string s = v.get<std::string>();
        std::string list;
        for (const char* a : allowed) {
            if (s == a) return s;
            list += std::string(list.empty() ? "" : ", ") + "\"" + a + "\"";
        }
        throw Bad{key(path_, k), "\"" + s + "\" is not one of " + list};
    }
    eng::Vec2 vec2(const char* k, float limit) {
        const json& v = at(k);
        std::string p = key(path_, k);
        // The length must match exactly, so v[0] and v[1] exist; a bad element is reported by its
        // own index, as in "layout.Obs1Pos[1]".
        if (!v.is_array() || v.size() != 2) throw Bad{p, "expected [x, y]"};
        return {checkNumber(v[0], idx(p, 0), -limit, limit), checkNumber(v[1], idx(p, 1), -limit, limit)};
    }
    eng::Vec3 vec3(const char* k, float limit) {
        const json& v = at(k);
        std::string p = key(path_, k);
        if (!v.is_array() || v.size() != 3) throw Bad{p, "expected [x, y, z]"};
        return {checkNumber(v[0], idx(p, 0), -limit, limit), checkNumber(v[1], idx(p, 1), -limit, limit),
                checkNumber(v[2], idx(p, 2), -limit, limit)};
    }
    /// Refuses fields that no reader asked for (a misspelt field would otherwise be ignored).
    void finish() const {
        for (auto it = j_.begin(); it != j_.end(); ++it) {
            bool known = false;
            for (const std::string& u : used_) known = known || u == it.key();
            if (!known) throw Bad{key(path_, it.key()), "unknown field"};
        }
    }

    // Static because it also checks array elements, which have no key of their own. The range is
    // tested on the double, before the conversion to float.
    static float checkNumber(const json& v, const std::string& p, float lo, float hi) {
        if (!v.is_number()) throw Bad{p, "expected a number"};
        double d = v.get<double>();
        if (!std::isfinite(d) || d < lo || d > hi)
            throw Bad{p, "must be from " + eng::formatFloat(lo) + " to " + eng::formatFloat(hi) + ", is " +
                             eng::formatFloat(float(d))};
        return float(d);
    }

private:
    const json& j_;
    std::string path_;
    std::vector<std::string> used_;
};

constexpr float kWorld = 30.0f;  // no authored position lies farther from the level root

// ---------------------------------------------------------------------------------------------
// The level's parts

LayoutDesign readLayout(const json& j, const std::string& path) {
    Obj o(j, path);
    LayoutDesign s;
    // No read here passes a default, so a layout that leaves out any field is refused.
    s._invertPosPlatform = o.boolean("_invertPosPlatform");
    s.NoOfPlatforms = o.integer("NoOfPlatforms", 0, 8);
    s.NoOfPLatAlter = o.boolean("NoOfPLatAlter");
    s.NoOfPLatAlterNo = o.integer("NoOfPLatAlterNo", 0, 10);
    s._NoOfBalls = o.integer("_NoOfBalls", 1, 20);
    s._NoOfBottles = o.integer("_NoOfBottles", 1, 40);
    s.FixedYpos = o.boolean("FixedYpos");
    s._NewObstacles = o.boolean("_NewObstacles");
    s._SlingInvertScale = o.boolean("_SlingInvertScale");
    s._bounce = o.boolean("_bounce");
    s._SlingShotFixedPosY = o.boolean("_SlingShotFixedPosY");
    s._DestroyBall = o.boolean("_DestroyBall");
    s.FixedXpos = o.boolean("FixedXpos");
    s.Obs1Pos = o.vec2("Obs1Pos", kWorld);
    s.Obs2Pos = o.vec2("Obs2Pos", kWorld);
    s.Obs3Pos = o.vec2("Obs3Pos", kWorld);
    s.Obs4Pos = o.vec2("Obs4Pos", kWorld);
    s.BounceSlingPosition = o.vec3("BounceSlingPosition", kWorld);
    // A new LayoutDesign field must be read above this call, or files that contain it are refused.
    o.finish();
    return s;
}

BottleDesign readBottle(const json& j, const std::string& path, float halfWidth) {
    Obj o(j, path);
    BottleDesign b;
    // halfWidth is half the piece's width, so the bottle's centre stays over its surface.
    b.x = o.number("x", -halfWidth, halfWidth);
    b.y = o.number("y", 0, 5, 0.0f);
    const json& kind = o.at("kind");
    if (!kind.is_string()) throw Bad{key(path, "kind"), "expected a text such as \"wine_green\""};
    std::string k = kind.get<std::string>();
    // Cuts at the first underscore: "wine_green" becomes shape "wine" and colour "green". Without
    // an underscore ok stays false and the kind is refused.
    auto cut = k.find('_');
    bool ok = false;
    if (cut != std::string::npos) {
        b.shape = k.substr(0, cut);
        b.colour = k.substr(cut + 1);
        bool shape = false, colour = false;
        for (const char* s : game::kBottleShapes) shape = shape || b.shape == s;
        for (const char* c : game::kBottleColours) colour = colour || b.colour == c;
        // Both halves must be known, so a valid shape with an unknown colour still fails.
        ok = shape && colour;
    }
    // The choices in this message are written out by hand and have to follow kBottleShapes and
    // kBottleColours when those change.
    if (!ok) throw Bad{key(path, "kind"), "\"" + k + "\" is not a bottle (shape_colour: wine, flask, soda; green, amber, blue, red, purple)"};
    o.finish();
    return b;
}

MoveDesign readMove(const json& j, const std::string& path) {
    Obj o(j, path);
    MoveDesign m;
    // The axis has no default; text() has already refused everything but the two words, so
    // anything not vertical is horizontal.
    m.vertical = o.text("axis", {"vertical", "horizontal"}) == "vertical";
    m.speed = o.number("speed", 0.05f, 20, 2.0f);
    m._NoOfBottles = o.integer("_NoOfBottles", 0, 40, 0);
    m._movingPlatform = o.boolean("_movingPlatform");
    m.DifferentMovement = o.boolean("DifferentMovement");
    m.Offset = o.number("Offset", 0, 15, 0.0f);
    // Offset defaults to 0, so a horizontal platform that leaves it out is refused here too. A
    // vertical one may keep 0.
    if (!m.vertical && m.Offset <= 0) throw Bad{key(path, "Offset"), "a horizontal platform needs an Offset above 0"};
    // Read before the targets, because a missing target falls back to its x and y.
    m.RefObjPos = o.vec3("RefObjPos", kWorld);
    // With both targets left out, targetA and targetB are the same point.
    m.targetA = o.has("targetA") ? o.vec2("targetA", kWorld) : eng::Vec2{m.RefObjPos.x, m.RefObjPos.y};
    m.targetB = o.has("targetB") ? o.vec2("targetB", kWorld) : eng::Vec2{m.RefObjPos.x, m.RefObjPos.y};
    o.finish();
    return m;
}

PieceDesign readPiece(const json& j, const std::string& path) {
    Obj o(j, path);
    PieceDesign p;
    p.tag = o.text("tag", {"platform", "obstacle"}, std::string("platform"));
    p.look = o.text("look", {"wood", "stone", "metal", "anchor"});
    // Read before the bottles and smashables, whose x limits come from it. The default width 3
    // allows x from -1.5 to 1.5.
    p.width = o.number("width", 0.2f, 8, 3.0f);
    p.height = o.number("height", 0.1f, 3, 0.3f);
    p.position = o.vec2("position", kWorld);
    p.rotation = o.number("rotation", -360, 360, 0.0f);
    // Each optional list is checked for presence first; once present it must be an array, so null
    // is refused rather than taken as empty.
    if (o.has("bottles")) {
        const json& a = o.at("bottles");
        std::string bp = key(path, "bottles");
        if (!a.is_array()) throw Bad{bp, "expected a list"};
        for (std::size_t i = 0; i < a.size(); ++i) p.bottles.push_back(readBottle(a[i], idx(bp, i), p.width * 0.5f));
    }
    if (o.has("smashables")) {
        const json& a = o.at("smashables");
        std::string sp = key(path, "smashables");
        if (!a.is_array()) throw Bad{sp, "expected a list"};
        for (std::size_t i = 0; i < a.size(); ++i) {
            // Every entry gets its own reader and its own finish(), so a misspelt field is
            // reported with the entry's index.
            Obj s(a[i], idx(sp, i));
            p.smashables.push_back({s.number("x", -p.width * 0.5f, p.width * 0.5f)});
            s.finish();
        }
    }
    if (o.has("circling")) {
        const json& a = o.at("circling");
        std::string cp = key(path, "circling");
        if (!a.is_array()) throw Bad{cp, "expected a list"};
        for (std::size_t i = 0; i < a.size(); ++i) {
            Obj c(a[i], idx(cp, i));
            CircleDesign s;
            s.look = c.text("look", {"spikeball", "log_round"}, std::string("spikeball"));
            s.angularSpeed = c.number("angularSpeed", -20, 20, 1.0f);
            s.circleRad = c.number("circleRad", 0.1f, 8, 1.0f);
            c.finish();
            p.circling.push_back(s);
        }
    }
    if (o.has("moving")) p.moving = readMove(o.at("moving"), key(path, "moving"));
    // Checked once both lists are read. Circling guards and movement remain allowed on an anchor.
    if (p.look == "anchor" && (!p.bottles.empty() || !p.smashables.empty()))
        throw Bad{key(path, "look"), "an anchor has no surface for bottles or crates"};
    o.finish();
    return p;
}

// Only an optional list may be absent, and it then reads as empty; a required one makes at() throw
// "missing".
std::vector<PieceDesign> readPieces(Obj& o, const char* k, bool required) {
    std::vector<PieceDesign> out;
    if (!required && !o.has(k)) {
        o.at(k, false);
        return out;
    }
    const json& a = o.at(k);
    std::string path = key(o.path(), k);
    if (!a.is_array()) throw Bad{path, "expected a list"};
    for (std::size_t i = 0; i < a.size(); ++i) out.push_back(readPiece(a[i], idx(path, i)));
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Files

std::optional<LevelDesign> parseLevel(std::string_view text, std::string_view file, std::string& error) {
    // The last argument turns parse exceptions off; a syntax error gives a discarded value
    // instead, tested below.
    json j = json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) {
        error = std::string(file) + ": (top): not valid JSON";
        return std::nullopt;
    }
    try {
        // The readers refer into j, which lives outside the try block until the function returns.
        Obj o(j, "");
        LevelDesign level;
        // Reading the title only marks it as used, so that finish() accepts it; its type is not
        // checked.
        if (o.has("title")) o.at("title");  // a designer's note, free text
        level.layout = readLayout(o.at("layout"), "layout");
        level.platforms = readPieces(o, "platforms", true);
        level.fixed = readPieces(o, "fixed", false);
        o.finish();

        // The checks from here on compare parts of the level with each other, so they need every
        // part read first.
        const LayoutDesign& l = level.layout;
        // Bottles on platforms and on fixed pieces both count towards the goal; smashables do not.
        int bottles = 0;
        for (const auto* list : {&level.platforms, &level.fixed})
            for (const PieceDesign& p : *list) bottles += int(p.bottles.size());
        // Counts outside 1 to 4 place nothing, so they need no entries. A count of 3 with two
        // entries is refused, while spare entries are allowed.
        if (l.NoOfPlatforms >= 1 && l.NoOfPlatforms <= 4 && int(level.platforms.size()) < l.NoOfPlatforms)
            throw Bad{"platforms", "holds " + eng::formatInt(static_cast<long long>(level.platforms.size())) +
                                       " entries, layout.NoOfPlatforms places " + eng::formatInt(l.NoOfPlatforms)};
        // A goal above the number of bottles in the file could never be reached.
        if (l._NoOfBottles > bottles)
            throw Bad{"layout._NoOfBottles", "needs " + eng::formatInt(l._NoOfBottles) + " bottles, the level has " +
                                                  eng::formatInt(bottles)};
        return level;
    } catch (const Bad& b) {
        // Gives messages such as "levels/07.json: layout._NoOfBalls: missing".
        error = std::string(file) + ": " + b.path + ": " + b.reason;
        return std::nullopt;
    } catch (const json::exception& e) {
        // Errors raised by the JSON library itself carry no field path here, so they are reported
        // for the whole file.
        error = std::string(file) + ": (top): " + e.what();
        return std::nullopt;
    }
}

std::string levelFileName(int number) {
    std::string n = eng::formatInt(number);
    // Pads to two digits: 7 gives "levels/07.json" and 12 gives "levels/12.json".
    if (n.size() < 2) n = "0" + n;
    return "levels/" + n + ".json";
}

// A missing file and a refused one both end in nullopt and one log line. parseLevel does not log;
// it hands its message back through error, which already starts with the file name.
std::optional<LevelDesign> loadLevelFile(int number) {
    std::string name = levelFileName(number);
    auto text = eng::loadTextResource(name);
    if (!text) {
        eng::log("Level file " + name + ": (top): missing or unreadable");
        return std::nullopt;
    }
    std::string error;
    auto level = parseLevel(*text, name, error);
    if (!level) eng::log("Level file " + error);
    return level;
}

}  // namespace layout
