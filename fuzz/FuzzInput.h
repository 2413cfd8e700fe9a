#pragma once
// Reading a fuzzer's bytes as a sequence of choices, numbers and texts, for the targets that
// drive several calls from one input.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzz {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return at_ >= size_; }
    /// One byte (0 when the input is used up).
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    /// A number below `n` (n > 0).
    std::size_t below(std::size_t n) { return n <= 256 ? byte() % n : ((std::size_t(byte()) << 8) | byte()) % n; }
    /// Text up to the next 0x00 byte (or the end); long texts come from a run of the input.
    std::string text() {
        std::size_t start = at_;
        while (at_ < size_ && data_[at_] != 0) ++at_;
        std::string t(reinterpret_cast<const char*>(data_ + start), at_ - start);
        if (at_ < size_) ++at_;
        return t;
    }
    /// Whatever is left.
    std::string_view rest() {
        std::string_view r(reinterpret_cast<const char*>(data_ + at_), size_ - at_);
        at_ = size_;
        return r;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

/// A fresh folder under the system's temporary folder, named after `target`, removed when the
/// process exits: for the targets that write files. Aborts when none can be made.
inline std::filesystem::path scratchFolder(const std::string& target) {
    static std::filesystem::path folder;
    std::string tmpl = (std::filesystem::temp_directory_path() / ("topple-fuzz-" + target + "-XXXXXX")).string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    folder = tmpl;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    });
    return folder;
}

}  // namespace fuzz
