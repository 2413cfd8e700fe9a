// Files are opened with O_NOFOLLOW and checked with fstat on the open descriptor, then read into
// memory and decoded from there: what is decoded is the file that was checked, never a name that
// could be swapped for a link in between.

#include "engine/ImageFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL.h>

#include "engine/MediaLibs.h"

namespace eng {

namespace {

std::optional<Image> fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return std::nullopt;
}

std::optional<Image> decode(const std::string& bytes, const std::string& shown, std::string* error) {
    std::string why;
    const media::ImageLib* img = media::imageLib(&why);
    if (!img) return fail(error, "cannot read " + shown + ": " + why);
    // The stream reads straight from bytes, which therefore has to outlive the decoding.
    // readOpen() has capped the size at 32 MB, so the cast to int can't overflow.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return fail(error, "cannot read " + shown + ": " + SDL_GetError());
    // The 1 hands rw to the loader, which closes it on failure too, so no path here frees it.
    SDL_Surface* loaded = img->Load_RW(rw, 1);
    if (!loaded) return fail(error, "cannot read " + shown + ": " + SDL_GetError());
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return fail(error, "cannot convert " + shown + ": " + SDL_GetError());
    Image image(rgba->w, rgba->h);
    SDL_LockSurface(rgba);
    const auto* src = static_cast<const unsigned char*>(rgba->pixels);
    // Rows are copied one by one because pitch, the byte distance between surface rows, can exceed
    // width times 4, while Image packs its rows. At width 5, row 2 goes to pixel 10 and comes from
    // byte 2 * pitch.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(image.pixels.data() + std::size_t(y) * std::size_t(rgba->w),
                    src + std::size_t(y) * std::size_t(rgba->pitch), std::size_t(rgba->w) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return image;
}

// Reads the regular file open on `fd` (closed here).
std::optional<Image> readOpen(int fd, const std::string& shown, std::string* error) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Saved before close(), which may overwrite errno.
        int e = errno;
        ::close(fd);
        return fail(error, "cannot read " + shown + ": " + std::strerror(e));
    }
    // Turns away directories, devices and FIFOs; an O_NONBLOCK open gets this far on a FIFO
    // instead of waiting for a writer.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(error, "cannot read " + shown + ": not a regular file");
    }
    // A file of exactly 33554432 bytes passes. The size is checked again during reading because
    // st_size is only a snapshot.
    if (static_cast<unsigned long long>(st.st_size) > maxImageFileBytes) {
        ::close(fd);
        return fail(error, "cannot read " + shown + ": larger than " + std::to_string(maxImageFileBytes >> 20) + " MB");
    }
    std::string bytes;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int e = errno;
            ::close(fd);
            return fail(error, "cannot read " + shown + ": " + std::strerror(e));
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
        if (bytes.size() > maxImageFileBytes) {  // grew while being read
            ::close(fd);
            return fail(error, "cannot read " + shown + ": larger than " + std::to_string(maxImageFileBytes >> 20) + " MB");
        }
    }
    ::close(fd);
    return decode(bytes, shown, error);
}

std::string openError(const std::string& shown, int e) {
    // O_NOFOLLOW makes open() fail with ELOOP on a final link; the system's own text would speak
    // of too many levels of links.
    if (e == ELOOP) return "cannot read " + shown + ": it is a symbolic link";
    return "cannot read " + shown + ": " + std::strerror(e);
}

}  // namespace

std::optional<Image> loadImageFile(const std::filesystem::path& path, std::string* error) {
    // O_NOFOLLOW looks only at the last part of the path; links among its parent folders are
    // followed.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(error, openError(path.string(), errno));
    return readOpen(fd, path.string(), error);
}

std::optional<Image> loadImageInFolder(const std::filesystem::path& folder, const std::string& name,
                                       std::string* error) {
    const std::string shown = (folder / name).string();
    // A slash would let openat() leave the folder, and an absolute name would ignore dir
    // altogether. A NUL would end the C string early, so the file opened would not be the name
    // shown.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return fail(error, "cannot read " + shown + ": not a plain file name");
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) {
        int e = errno;
        struct stat st {};
        // With O_DIRECTORY a link can fail as ENOTDIR instead of ELOOP. lstat() only chooses the
        // wording here: the open has already failed and isn't retried.
        if ((e == ENOTDIR || e == ELOOP) && ::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) e = ELOOP;
        return fail(error, openError(folder.string(), e));
    }
    // Resolved against the open descriptor, so renaming or replacing the folder after it was
    // opened doesn't change where the file is looked up.
    int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    int e = errno;
    ::close(dir);
    if (fd < 0) return fail(error, openError(shown, e));
    return readOpen(fd, shown, error);
}

bool saveImageFile(const Image& image, const std::filesystem::path& path, std::string* error) {
    if (image.width <= 0 || image.height <= 0) {
        if (error) *error = "empty image";
        return false;
    }
    std::string why;
    const media::ImageLib* img = media::imageLib(&why);
    if (!img) {
        if (error) *error = "cannot write " + path.string() + ": " + why;
        return false;
    }
    // The surface only borrows the pixels: RGBA32 is R, G, B, A in memory, as Image keeps them.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(image.pixels.data()), image.width,
                                                        image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        if (error) *error = std::string("cannot wrap the image: ") + SDL_GetError();
        return false;
    }
    const bool ok = img->SavePNG(s, path.c_str()) == 0;
    // SDL_GetError() is read before the surface is freed. Freeing it leaves the pixels alone,
    // since they belong to image.
    if (!ok && error) *error = std::string("cannot write ") + path.string() + ": " + SDL_GetError();
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace eng
