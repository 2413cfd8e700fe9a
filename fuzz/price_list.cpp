// The store's price list and the leaderboard's texts from the host: the picture address and file
// name, and the player name the game keeps.

#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "engine/Log.h"
#include "host/LeaderBoard.h"
#include "host/Selling.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    eng::setLogEcho(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::string prices = in.text();
    Selling::ParsePrices(prices);
    if (Selling::Prices && Selling::WithID && Selling::Prices->size() != Selling::WithID->size()) __builtin_trap();

    LeaderBoard::iconPath = in.text();
    const std::string name = in.text();
    const std::string address = "file:///" + *LeaderBoard::iconPath + "/" + name + ".png";
    if (auto file = LeaderBoard::PictureFile(address)) {
        // Only a plain name inside the folder: no separator, no way up.
        const std::string leaf = file->filename().string();
        if (leaf != name + ".png" || name.find('/') != std::string::npos || name.find("..") != std::string::npos)
            __builtin_trap();
    }
    (void)LeaderBoard::PictureFile(std::string(in.rest()));

    const std::string kept = LeaderBoard::KeptName(name);
    if (kept.size() > LeaderBoard::kMaxNameChars * 4 + 3) __builtin_trap();
    return 0;
}
