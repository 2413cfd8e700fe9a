#pragma once
// Text resources under content/, the persistent data folder, and folder helpers.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

/// Where content/ lives (found next to the executable or from the source tree; overridable).
const std::filesystem::path& contentRoot();
void setContentRoot(std::filesystem::path p);

/// The text of content/<path> (path with '/' separators, no "..", no absolute paths);
/// nullopt when missing or refused.
std::optional<std::string> loadTextResource(std::string_view path);

/// The app's persistent data folder (the preference folder, or --data-dir).
const std::filesystem::path& persistentDataPath();
void setPersistentDataPath(std::filesystem::path p);

bool folderExists(const std::filesystem::path& p);
bool createFolder(const std::filesystem::path& p);

}  // namespace eng
