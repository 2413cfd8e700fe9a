#pragma once
// Text resources under content/, the persistent data folder, and folder helpers.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

/// Where content/ lives: $TOPPLE_CONTENT, else the first that exists of <exe dir>/content, the
/// installed <exe dir>/../share/topple/content, <exe dir>/../content, <exe dir>/../../content, the
/// install prefix's share/topple/content, else the source tree's content/. Found (and logged) on
/// first use.
const std::filesystem::path& contentRoot();
/// Overrides the content folder; an empty path finds it again on next use.
void setContentRoot(std::filesystem::path p);

/// The text of content/<path> (path with '/' separators, no "..", no absolute paths); a path
/// without an extension also finds <path>.txt. nullopt when missing or refused (refusals are logged).
std::optional<std::string> loadTextResource(std::string_view path);

/// The app's persistent data folder: the one set by the runner (--data-dir), else
/// $XDG_DATA_HOME/topple or ~/.local/share/topple. Not created here (see createFolder).
const std::filesystem::path& persistentDataPath();
/// Overrides the persistent data folder; an empty path goes back to the default.
void setPersistentDataPath(std::filesystem::path p);

/// The app's cache folder: $XDG_CACHE_HOME/topple, else ~/.cache/topple (not created here).
std::filesystem::path userCacheFolder();

/// Whether `p` is an existing folder.
bool folderExists(const std::filesystem::path& p);
/// Creates `p` and its missing parents; true when it exists as a folder afterwards (failures logged).
bool createFolder(const std::filesystem::path& p);

}  // namespace eng
