#pragma once
// A folder of its own under the system's temporary folder for one benchmark, removed with all it
// holds when the benchmark ends (empty `dir` when it could not be made).

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace bench {

struct TempFolder {
    std::filesystem::path dir;
    /// `prefix` names the folder; six random letters follow it.
    explicit TempFolder(const char* prefix) {
        std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (::mkdtemp(tmpl.data())) dir = tmpl;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};

}  // namespace bench
