// The leaderboard: login, logout, scores and the player's picture.

#include "host/LeaderBoard.h"

#include <algorithm>
#include <array>

#include "engine/Engine.h"
#include "engine/Format.h"
#include "engine/Host.h"
#include "engine/ImageFile.h"
#include "engine/Log.h"
#include "engine/Render.h"
#include "engine/Resources.h"
#include "engine/SettingsStore.h"
#include "engine/UI.h"
#include "game/ManagerLink.h"
#include "host/HostCall.h"
#include "text/TextManager.h"

bool LeaderBoard::Login = false;
std::optional<std::string> LeaderBoard::iconPath;

namespace {
// Both login callbacks write this setting as 1 or 0, and onEnable reads it back, so the login
// state outlives the object.
constexpr const char* kLoginKey = "LogInLeader";
constexpr const char* kPictureSprite = "LeaderboardPicture";
}  // namespace

// Walks the bytes one UTF-8 character at a time, so the cut never splits a well-formed character.
// Seventy ASCII letters keep the first 64 and gain the ellipsis; a name of exactly 64 comes back
// unchanged.
std::string LeaderBoard::KeptName(const std::string& name) {
    std::size_t cut = 0, chars = 0;
    while (cut < name.size() && chars < kMaxNameChars) {
        // A character is a lead byte and at most three continuation bytes (stray ones count alone).
        auto continuation = [&](std::size_t i) { return (static_cast<unsigned char>(name[i]) & 0xC0) == 0x80; };
        // Bounds the character at four bytes and at the end of the name, so a truncated last
        // character cannot read past it.
        std::size_t end = std::min(name.size(), cut + 4);
        bool stray = continuation(cut);
        ++cut;
        while (!stray && cut < end && continuation(cut)) ++cut;
        ++chars;
    }
    if (cut == name.size()) return name;
    return name.substr(0, cut) + "\xE2\x80\xA6";  // an ellipsis shows that the name goes on
}

void LeaderBoard::LogIn() {
    // Works as a toggle. Login stays as it is here, because only the host's answer, IsLogIn or
    // LogOut with a string, changes it.
    if (Login) {
        LogOut();
        return;
    }
    HostCall("LogIn", std::string());
}

void LeaderBoard::LogOut() { HostCall("LogOut", std::string()); }

void LeaderBoard::LeaderboardOpen(int i) { HostCall("LeaderboardOpen", eng::formatInt(i)); }

void LeaderBoard::AddScore(const std::string& AddScore, int whatleaderboard) {
    eng::log("Add Score to Leaderboard  " + AddScore);
    // Score "12" for board 0 travels as "12_0".
    HostCall("AddScore", AddScore + "_" + eng::formatInt(whatleaderboard));
}

// The flag and the setting change even in a scene without a manager; only the label is skipped
// then.
void LeaderBoard::IsLogIn(const std::string& name) {
    Login = true;
    eng::settings().setInt(kLoginKey, 1);
    eng::settings().flushSoon();  // a host that logs in and out in a burst costs one fsync
    if (eng::Label* label = LeaderPlayerName()) label->text = KeptName(name);
}

// The host's answer, not the request of the same name without a parameter. Its argument is
// ignored, and the default picture and the translated "Log In" text replace the player's.
void LeaderBoard::LogOut(const std::string&) {
    Login = false;
    eng::settings().setInt(kLoginKey, 0);
    eng::settings().flushSoon();
    if (eng::UIImage* image = LeaderImage()) image->sprite = LeaderDefaultSprite();
    if (eng::Label* label = LeaderPlayerName()) label->text = TextManager::GetText("Log In");
}

void LeaderBoard::SendImagePath(const std::string&) {
    eng::log("sendImagePath!!!!!!!!");
    // Set before the host is told the folder, because PictureFile accepts only addresses inside
    // iconPath.
    iconPath = eng::persistentDataPath().string() + "/UserIcon";
    if (eng::folderExists(*iconPath)) {
        eng::log("folder found");
    } else {
        eng::log("folderNotFound");
        if (!eng::createFolder(*iconPath)) eng::log("Cannot create the picture folder " + *iconPath);
    }
    HostCall("SetIconPath", *iconPath);
}

void LeaderBoard::UpdatePic(const std::string& imgname) {
    // Plain joining: the data folder is absolute, so the address has four slashes after "file:".
    std::string address = "file:///" + iconPath.value_or("") + "/" + imgname + ".png";
    StartRoutine(FetchPicture(std::move(address)), "FetchPicture");
}

std::optional<std::filesystem::path> LeaderBoard::PictureFile(const std::string& address) {
    if (!iconPath || iconPath->empty()) return std::nullopt;
    const std::string prefix = "file:///" + *iconPath + "/";
    const std::string suffix = ".png";
    // Refuses an empty name, and keeps prefix and suffix from overlapping, so the length computed
    // for substr below cannot wrap around.
    if (address.size() <= prefix.size() + suffix.size()) return std::nullopt;
    if (!address.starts_with(prefix) || !address.ends_with(suffix)) return std::nullopt;
    std::string name = address.substr(prefix.size(), address.size() - prefix.size() - suffix.size());
    // The explicit length 3 keeps the zero byte in the set; without it the string would end after
    // the backslash.
    if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) return std::nullopt;
    // Refused anywhere in the name, so "a..b" fails as well as "..".
    if (name.find("..") != std::string::npos) return std::nullopt;
    return std::filesystem::path(*iconPath) / (name + suffix);
}

// The address is taken by value so that the coroutine owns it across the wait.
eng::Routine LeaderBoard::FetchPicture(std::string address) {
    std::optional<eng::Image> picture;
    std::string error;
    if (std::optional<std::filesystem::path> file = PictureFile(address)) {
        picture = eng::loadImageInFolder(file->parent_path(), file->filename().string(), &error);
    } else {
        error = "the address is not a picture file in the picture folder";
    }
    eng::log("trying location :" + eng::clipForLog(address, 200));
    // The file is read at once; the result is applied on the next frame, as a finished load.
    bool finished = true;
    // The captured reference stays valid during the wait because finished lives in the coroutine's
    // frame.
    co_await eng::until([&finished] { return finished; });
    if (picture && error.empty()) {
        const eng::Sprite* sprite =
            eng::registerRuntimeSprite(kPictureSprite, std::move(*picture), 100, {0.5f, 0.5f});
        // The image is looked up after the wait, since the manager may have changed in the
        // meantime.
        if (eng::UIImage* image = LeaderImage()) image->sprite = sprite;
    } else {
        eng::log("ERROR LOADING IMAGE");
        eng::log(eng::clipForLog(error, 300));
    }
}

namespace {
// The names the host may call, used by both methods() and awake(). The cast picks the LogOut that
// takes a string, as the name alone is ambiguous.
const std::array<eng::Method, 4> kLeaderBoardMethods = {
    eng::method("IsLogIn", &LeaderBoard::IsLogIn),
    eng::method("LogOut", static_cast<void (LeaderBoard::*)(const std::string&)>(&LeaderBoard::LogOut)),
    eng::method("SendImagePath", &LeaderBoard::SendImagePath),
    eng::method("UpdatePic", &LeaderBoard::UpdatePic),
};
}  // namespace

std::span<const eng::Method> LeaderBoard::methods() const { return kLeaderBoardMethods; }

void LeaderBoard::awake() {
    for (const eng::Method& m : kLeaderBoardMethods) eng::host().allowCallback(gameObject().name(), m.name);
}

// A setting that was never written counts as logged out.
void LeaderBoard::onEnable() { Login = eng::settings().getInt(kLoginKey, 0) != 0; }
