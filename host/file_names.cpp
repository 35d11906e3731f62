/*
 * Takes file names apart, builds numbered and temporary ones, and puts finished files in place. A
 * TTemporaryFile gets a hidden name beside its target; the caller writes there and Commit renames
 * it, which replaces the target in one step because both are in the same folder.
 * WriteFileAtomically goes through that whole sequence for a block of memory.
 */
#include "host/file_names.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "host/host_error.h"

// Width 4 turns 7 into "0007", and a longer number is written in full. Width 0 adds no padding.
std::string TNumberPattern::Format(long number) const {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%0*ld", Width, number);
    return Prefix + digits + Suffix;
}

// The folder part is copied as it stands, so a '%' there is literal. The caller's pattern is
// changed only when the result is true.
bool ParseNumberPattern(const std::string& path, TNumberPattern& pattern) {
    const auto slash = path.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    bool found = false;
    std::string prefix, suffix;
    int width = 0;
    // Text is collected through this pointer, which moves from prefix to suffix once the number
    // has been read.
    std::string* out = &prefix;
    out->assign(path, 0, nameStart);
    for (std::size_t i = nameStart; i < path.size(); ++i) {
        if (path[i] != '%') {
            *out += path[i];
            continue;
        }
        if (i + 1 < path.size() && path[i + 1] == '%') {
            *out += '%';
            ++i;
            continue;
        }
        // For "%04d" j passes the 0, takes 4 as the width and must stop on the d; "%d" leaves the
        // width at 0. Setting i to j then lets the loop continue after the d.
        std::size_t j = i + 1;
        int w = 0;
        if (j < path.size() && path[j] == '0') {
            ++j;
            if (j < path.size() && path[j] >= '1' && path[j] <= '9')
                w = path[j++] - '0';
            else
                UsageError("bad number pattern in '" + path + "': use %d or %0Nd");
        }
        if (j >= path.size() || path[j] != 'd' || found)
            UsageError("bad number pattern in '" + path + "': use exactly one %d or %0Nd");
        found = true;
        width = w;
        out = &suffix;
        i = j;
    }
    if (!found) return false;
    pattern.Prefix = prefix;
    pattern.Suffix = suffix;
    pattern.Width = width;
    return true;
}

std::string LowerExtension(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder name, so "a.b/c" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot + 1);
    for (auto& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    // The result can always be opened as a folder name: "a.png" gives "." and "/a.png" gives "/".
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string TemporaryNameFor(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // "out/a.png" becomes something like "out/.a.png.part-123-0". The process id separates
    // processes, and the atomic counter separates calls and threads within one.
    return folder + "." + name + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

void CheckWritableFolder(const std::string& path) {
    const std::string folder = FolderOf(path);
    if (!FolderExists(folder)) Failure("cannot write '" + path + "': folder '" + folder + "' does not exist");
    if (::access(folder.c_str(), W_OK) != 0)
        Failure("cannot write '" + path + "': folder '" + folder + "' is not writable");
}

TTemporaryFile::~TTemporaryFile() {
    if (!Committed) std::remove(Path.c_str());
}

void TTemporaryFile::Commit() {
    if (std::rename(Path.c_str(), Target.c_str()) != 0)
        Failure("cannot write '" + Target + "': " + std::strerror(errno));
    // Set only after the rename worked, so after a failure the destructor still removes the
    // temporary file.
    Committed = true;
}

void WriteFileAtomically(const std::string& path, const void* data, std::size_t size) {
    CheckWritableFolder(path);
    TTemporaryFile temp(path);
    std::FILE* f = std::fopen(temp.TempPath().c_str(), "wb");
    if (!f) Failure("cannot write '" + path + "': " + std::strerror(errno));
    const bool ok = std::fwrite(data, 1, size, f) == size;
    // Buffered data may reach the disk only here, so a failed close counts as a failed write.
    const int closed = std::fclose(f);
    if (!ok || closed != 0) Failure("cannot write '" + path + "': " + std::strerror(errno));
    temp.Commit();
}
