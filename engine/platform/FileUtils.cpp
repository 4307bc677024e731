/*
 * Finds and reads the game's content, from a folder or from inside a zip archive, and chooses the
 * folder for files the game writes. setContent fixes the root and, for an archive, keeps it in
 * archive_. fullPathFor turns a name into a full path, which the reading methods then take.
 * Archive content is named by paths that continue below the zip file's own path; entryFor
 * translates them, so callers need not know which kind is in use. Found paths are remembered in
 * resolved_, which is emptied whenever the root or the search paths change.
 */
#include "engine/platform/FileUtils.h"

#include <SDL.h>
#include <sys/stat.h>
#ifdef __ANDROID__
#include <jni.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/platform/ZipArchive.h"

namespace fs = std::filesystem;

namespace perch {
namespace {

#ifdef __ANDROID__
// The APK this app was installed from: its assets/ folder holds the content.
std::string packagePath() {
    auto* env = static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv());
    auto activity = static_cast<jobject>(SDL_AndroidGetActivity());
    if (env == nullptr || activity == nullptr) {
        return {};
    }
    std::string path;
    jclass cls = env->GetObjectClass(activity);
    jmethodID method = env->GetMethodID(cls, "getPackageCodePath", "()Ljava/lang/String;");
    auto text =
        method != nullptr ? static_cast<jstring>(env->CallObjectMethod(activity, method)) : nullptr;
    // A missing method raises a Java exception just as a failed call does. It has to be cleared
    // before JNI is used further, and the path then stays empty.
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
    } else if (text != nullptr) {
        if (const char* chars = env->GetStringUTFChars(text, nullptr); chars != nullptr) {
            path = chars;
            env->ReleaseStringUTFChars(text, chars);
        }
    }
    if (text != nullptr) {
        env->DeleteLocalRef(text);
    }
    env->DeleteLocalRef(cls);
    // SDL hands out the activity as a local reference that the caller must release.
    env->DeleteLocalRef(activity);
    return path;
}
#endif

// Tries the sources in order: the installed package on Android, the environment variable, a folder
// near the program that holds "res", then the current folder.
std::string findResourceRoot() {
#ifdef __ANDROID__
    if (const std::string apk = packagePath(); !apk.empty()) {
        return apk + "/assets";
    }
#endif
    if (const char* env = std::getenv("BRAMBLE_ROOT"); env != nullptr && *env != '\0') {
        return env;
    }
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path dir = exe.parent_path();
        // Looks in the program's own folder and up to three above it. For /g/build/bin/app these
        // are /g/build/bin, /g/build, /g and /.
        for (int up = 0; up < 4 && !dir.empty(); ++up) {
            if (fs::is_directory(dir / "res", ec)) {
                return dir.string();
            }
            dir = dir.parent_path();
        }
    }
    return fs::current_path(ec).string();
}

enum class Kind { None, File, Folder };

// Follows symbolic links, so a link to a file counts as a file. Anything that is neither a regular
// file nor a folder, such as a pipe, is None. `size` is written only for a regular file.
Kind kindOf(const std::string& path, uint64_t* size = nullptr) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        return Kind::None;
    }
    if (S_ISREG(st.st_mode)) {
        if (size != nullptr) {
            *size = static_cast<uint64_t>(st.st_size);
        }
        return Kind::File;
    }
    return S_ISDIR(st.st_mode) ? Kind::Folder : Kind::None;
}

// An SDL stream over bytes it owns, freed when the stream is closed: fonts and music read
// from their stream for as long as they live.
struct OwnedBytes {
    std::string bytes;
    Sint64 pos = 0;
};

OwnedBytes& owned(SDL_RWops* rw) {
    return *static_cast<OwnedBytes*>(rw->hidden.unknown.data1);
}

// The callbacks are plain function pointers and cannot capture, so the bytes and the position hang
// on the stream's own data pointer. The stream owns them until its close callback deletes them.
SDL_RWops* streamOver(std::string bytes) {
    SDL_RWops* rw = SDL_AllocRW();
    if (rw == nullptr) {
        return nullptr;
    }
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = new OwnedBytes{std::move(bytes), 0};
    rw->size = [](SDL_RWops* self) -> Sint64 {
        return static_cast<Sint64>(owned(self).bytes.size());
    };
    rw->seek = [](SDL_RWops* self, Sint64 offset, int whence) -> Sint64 {
        OwnedBytes& o = owned(self);
        const Sint64 size = static_cast<Sint64>(o.bytes.size());
        const Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? o.pos : size;
        // Keeps pos within 0 and the size, which the subtraction in read relies on. With 100 bytes
        // and pos at 40, a relative seek may go from -40 to 60.
        if (offset < -base || offset > size - base) {
            return SDL_SetError("seek outside the file");
        }
        o.pos = base + offset;
        return o.pos;
    };
    rw->read = [](SDL_RWops* self, void* out, size_t size, size_t count) -> size_t {
        OwnedBytes& o = owned(self);
        if (size == 0) {
            return 0;
        }
        const size_t left = o.bytes.size() - static_cast<size_t>(o.pos);
        // Hands out whole items only: with 10 bytes left, a request for five items of 4 bytes
        // copies two and moves on by 8.
        const size_t n = std::min(count, left / size);
        std::memcpy(out, o.bytes.data() + o.pos, n * size);
        o.pos += static_cast<Sint64>(n * size);
        return n;
    };
    rw->write = [](SDL_RWops*, const void*, size_t, size_t) -> size_t {
        SDL_SetError("content is read-only");
        return 0;
    };
    rw->close = [](SDL_RWops* self) -> int {
        delete &owned(self);
        SDL_FreeRW(self);
        return 0;
    };
    return rw;
}

}  // namespace

FileUtils& FileUtils::instance() {
    static FileUtils utils;
    return utils;
}

FileUtils::FileUtils() {
    // This runs while instance() is still building its static, so code reached from here must not
    // call instance() again. setContent therefore tests paths with kindOf and not with isFile.
    setResourceRoot(findResourceRoot());
}

void FileUtils::addSearchPathFront(const std::string& path) {
    // The first match wins in fullPathFor, so files under this path now hide those of the same
    // name in later ones.
    searchPaths_.insert(searchPaths_.begin(), path);
    resolved_.clear();
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    searchPaths_ = paths;
    resolved_.clear();
}

// Accepts a folder, a zip archive or a folder inside an archive. The members change only once the
// new content has proved usable, so a failure leaves the old content in place.
bool FileUtils::setContent(const std::string& root, std::string* error) {
    const auto fail = [&](const std::string& why) {
        if (error != nullptr) {
            *error = why;
        }
        return false;
    };
    if (root.empty()) {
        return fail("no content path given");
    }
    switch (kindOf(root)) {
        case Kind::Folder:
            root_ = root;
            archive_.reset();
            resolved_.clear();
            return true;
        case Kind::None:
        case Kind::File:
            break;
    }
    // An archive, or a folder inside one: the nearest existing part of the path is the file.
    std::error_code ec;
    const fs::path wanted = fs::absolute(root, ec).lexically_normal();
    fs::path file = wanted;
    // Climbs until something exists. For /g/data.zip/res the first test finds nothing and the
    // second finds the file /g/data.zip, leaving "res" as the inner folder. The has_relative_path
    // test ends the climb at the root.
    while (kindOf(file.string()) == Kind::None && file.has_relative_path()) {
        file = file.parent_path();
    }
    if (kindOf(file.string()) != Kind::File) {
        return fail(root + " is neither a folder nor a zip archive");
    }
    std::string why;
    std::shared_ptr<ZipArchive> zip = ZipArchive::open(file.string(), &why);
    if (!zip) {
        return fail(why);
    }
    std::string inner = wanted.lexically_relative(file).string();
    root_ = file.string();
    if (!inner.empty() && inner != ".") {
        root_ += "/" + inner;
    }
    archive_ = std::move(zip);
    resolved_.clear();
    return true;
}

// Unlike setContent, this takes the root even when nothing usable is there, and then treats it as
// a plain folder.
void FileUtils::setResourceRoot(const std::string& root) {
    if (!setContent(root)) {
        root_ = root;
        archive_.reset();
        resolved_.clear();
    }
}

std::string FileUtils::archivePath() const {
    return archive_ ? archive_->path() : std::string();
}

// Three outcomes: nothing means no archive is in use and the caller should go to the disk; an
// empty name means the path is not in the archive; otherwise it is the entry's name. With
// /g/data.zip open, /g/data.zip/res/../a.png gives "a.png".
std::optional<std::string> FileUtils::entryFor(const std::string& fullPath) const {
    if (!archive_) {
        return std::nullopt;
    }
    // Content from an archive is read from nowhere else: a path outside it, or one that climbs
    // out of it ("res/../../x"), names no entry rather than a file beside the archive.
    const std::string& zip = archive_->path();
    // The slash test keeps a neighbour such as /g/data.zipx/a from passing as a path inside
    // /g/data.zip.
    if (fullPath.size() <= zip.size() + 1 || fullPath.compare(0, zip.size(), zip) != 0 ||
        fullPath[zip.size()] != '/') {
        return std::string();
    }
    const std::string name =
        fs::path(fullPath.substr(zip.size() + 1)).lexically_normal().generic_string();
    if (name.empty() || name == "." || name == ".." || name.compare(0, 3, "../") == 0) {
        return std::string();
    }
    return name;
}

// Looks in the search paths in order, then directly under the root. Only hits are remembered, so a
// name that failed is looked for again next time, while a remembered hit is returned without
// another check. Empty means not found.
std::string FileUtils::fullPathFor(const std::string& file) const {
    if (file.empty()) {
        return {};
    }
    if (auto it = resolved_.find(file); it != resolved_.end()) {
        return it->second;
    }
    fs::path f(file);
    if (f.is_absolute()) {
        // Effects name their images by absolute path; each would cost a stat() otherwise.
        return isFile(file) ? resolved_[file] = file : std::string();
    }
    for (const auto& sp : searchPaths_) {
        fs::path base(sp);
        if (base.is_relative()) {
            // Relative search paths hang below the content root, so they follow it into an
            // archive.
            base = fs::path(root_) / base;
        }
        const std::string candidate = (base / f).lexically_normal().string();
        if (isFile(candidate)) {
            return resolved_[file] = candidate;
        }
    }
    const std::string direct = (fs::path(root_) / f).lexically_normal().string();
    if (isFile(direct)) {
        return resolved_[file] = direct;
    }
    return {};
}

bool FileUtils::isFile(const std::string& fullPath) {
    if (auto entry = instance().entryFor(fullPath)) {
        // entryFor gives a value only while an archive is set, so archive_ is not null here.
        return instance().archive_->contains(*entry);
    }
    return kindOf(fullPath) == Kind::File;
}

std::optional<uint64_t> FileUtils::fileSize(const std::string& fullPath) {
    if (auto entry = instance().entryFor(fullPath)) {
        return instance().archive_->size(*entry);
    }
    uint64_t size = 0;
    if (kindOf(fullPath, &size) != Kind::File) {
        return std::nullopt;
    }
    return size;
}

// An empty file and a failed read both return an empty string; `ok` tells them apart.
std::string FileUtils::readFile(const std::string& fullPath, bool* ok) {
    const auto done = [&](bool read, std::string bytes) {
        if (ok != nullptr) {
            *ok = read;
        }
        return bytes;
    };
    if (auto entry = instance().entryFor(fullPath)) {
        std::optional<std::string> bytes = instance().archive_->read(*entry);
        return bytes ? done(true, std::move(*bytes)) : done(false, {});
    }
    if (kindOf(fullPath) != Kind::File) {
        return done(false, {});
    }
    SDL_RWops* rw = SDL_RWFromFile(fullPath.c_str(), "rb");
    if (rw == nullptr) {
        return done(false, {});
    }
    std::string bytes;
    char chunk[65536];
    size_t n = 0;
    while ((n = SDL_RWread(rw, chunk, 1, sizeof chunk)) > 0) {
        bytes.append(chunk, n);
    }
    // A read that stopped short of the file's end failed.
    const Sint64 size = SDL_RWsize(rw);
    SDL_RWclose(rw);
    // A negative size means SDL could not tell the length, and then what was read is accepted as
    // it is.
    const bool whole = size < 0 || static_cast<uint64_t>(size) == bytes.size();
    return done(whole, whole ? std::move(bytes) : std::string());
}

// The caller closes the returned stream. An archive entry is first read whole into memory, while a
// disk file is left to SDL. On null the reason is in SDL's error text.
SDL_RWops* FileUtils::openRW(const std::string& fullPath) {
    if (auto entry = instance().entryFor(fullPath)) {
        std::string why;
        std::optional<std::string> bytes = instance().archive_->read(*entry, &why);
        if (!bytes) {
            SDL_SetError("%s: %s", fullPath.c_str(), why.c_str());
            return nullptr;
        }
        return streamOver(std::move(*bytes));
    }
    if (kindOf(fullPath) != Kind::File) {
        SDL_SetError("%s: not found", fullPath.c_str());
        return nullptr;
    }
    return SDL_RWFromFile(fullPath.c_str(), "rb");
}

std::string FileUtils::readText(const std::string& file) const {
    const std::string full = fullPathFor(file);
    if (full.empty()) {
        return {};
    }
    return readFile(full);
}

// Always gives a path ending in a slash, even when the folder cannot be used, so callers can
// append a file name. Those who need to know about the failure call writableFolder instead.
std::string FileUtils::getWritablePath() const {
    std::string why;
    std::string dir = writableFolder(&why);
    if (dir.empty()) {
        log("cannot use data folder %s: %s", defaultWritablePath().c_str(), why.c_str());
        dir = defaultWritablePath() + "/";
    }
    return dir;
}

// A folder given to setWritablePath wins over the platform's own choice. Nothing is created or
// checked here.
std::string FileUtils::defaultWritablePath() const {
    if (!writable_.empty()) {
        return writable_;
    }
#ifdef __ANDROID__
    // The app's internal files folder: the working folder of an app is "/".
    if (const char* internal = SDL_AndroidGetInternalStoragePath(); internal != nullptr) {
        return internal;
    }
#endif
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (xdg != nullptr && *xdg != '\0') {
        return std::string(xdg) + "/bramble";
    }
    if (home != nullptr && *home != '\0') {
        return std::string(home) + "/.local/share/bramble";
    }
    return "./bramble-data";
}

std::string FileUtils::writableFolder(std::string* why) const {
    std::string dir = defaultWritablePath();
    std::error_code ec;
    fs::create_directories(dir, ec);
    // create_directories reports no error for a folder that already exists, so write access is
    // tested separately. X_OK is needed too, since files in a folder cannot be reached without it.
    if (!ec && ::access(dir.c_str(), W_OK | X_OK) != 0) {
        ec = std::error_code(errno, std::generic_category());
    }
    if (ec) {
        if (why != nullptr) {
            *why = ec.message();
        }
        return {};
    }
    if (dir.back() != '/') {
        dir += '/';
    }
    return dir;
}

void FileUtils::setWritablePath(const std::string& dir) {
    // An empty string brings back the platform's default.
    writable_ = dir;
}

}  // namespace perch
