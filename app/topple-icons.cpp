// Build-time tool: draws the game's icon into the hicolor icon theme's folder layout,
//   topple-icons OUTDIR   ->   OUTDIR/NxN/apps/topple.png for every size the desktop uses.

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "art/AppIcon.h"
#include "engine/ImageFile.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: topple-icons OUTDIR\n";
        return 2;
    }
    const std::filesystem::path out = argv[1];
    for (int size : {48, 64, 128, 256, 512}) {
        const std::string dim = std::to_string(size) + "x" + std::to_string(size);
        const std::filesystem::path dir = out / dim / "apps";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        std::string error;
        if (ec || !eng::saveImageFile(game::drawAppIcon(size), dir / "topple.png", &error)) {
            std::cerr << "topple-icons: " << (ec ? "cannot create " + dir.string() + ": " + ec.message() : error) << "\n";
            return 1;
        }
    }
    return 0;
}
