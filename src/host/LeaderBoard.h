#pragma once
// Leaderboard login, score submission and the player's profile picture, all served by the host.

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "engine/Object.h"

/// Leaderboard requests (class-level) and the host's login and picture callbacks (on the object).
class LeaderBoard : public eng::Behaviour {
public:
    /// The player is logged in; read from "LogInLeader" on enable, changed by host callbacks.
    static bool Login;
    /// The picture folder (persistent data folder + "/UserIcon"); unset until SendImagePath.
    static std::optional<std::string> iconPath;

    /// Asks for a login, or for a logout when already logged in.
    static void LogIn();
    /// Asks for a logout; Login changes only when the host answers.
    static void LogOut();
    /// Opens the leaderboard of index `i`.
    static void LeaderboardOpen(int i);
    /// Submits `AddScore` to board `whatleaderboard` as "<score>_<board>".
    static void AddScore(const std::string& AddScore, int whatleaderboard);

    /// Longest player name kept, in characters; a longer one is cut and ends with an ellipsis.
    static constexpr std::size_t kMaxNameChars = 64;
    /// `name` as the game keeps and shows it (at most kMaxNameChars characters and the ellipsis).
    static std::string KeptName(const std::string& name);

    /// Host callback: logged in as `name` (shown as given, up to kMaxNameChars characters).
    void IsLogIn(const std::string& name);
    /// Host callback: logged out.
    void LogOut(const std::string& name);
    /// Host callback: prepares the picture folder and tells the host where it is.
    void SendImagePath(const std::string& none);
    /// Host callback: the picture `imgname`.png is in the folder; loads and shows it.
    void UpdatePic(const std::string& imgname);

    /// The file a picture address names: only "file:///" + iconPath + "/" + name + ".png" with a
    /// plain file name (no '/', '\\' or ".."); nullopt otherwise.
    static std::optional<std::filesystem::path> PictureFile(const std::string& address);

    void awake() override;
    void onEnable() override;
    std::span<const eng::Method> methods() const override;

private:
    eng::Routine FetchPicture(std::string address);
};
