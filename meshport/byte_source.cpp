/*
 * Serves bytes by offset either from an open descriptor or from a vector in memory. The factories
 * set ByteCount once, and ReadAt checks each request against it before touching either backing;
 * ReadAll passes through the same check. A negative Fd marks the memory case, both when reading
 * and when destroying.
 */
#include "meshport/byte_source.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::unique_ptr<TByteSource> TByteSource::OpenFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EFileOpenError("Cannot open file \"" + path + "\". " + std::strerror(errno));
    struct stat st {};
    // Opening a directory read-only can succeed, so the type is tested on the descriptor itself.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw EFileOpenError("Cannot open file \"" + path + "\". Not a plain file");
    }
    // The constructor is private, which rules out std::make_unique here.
    std::unique_ptr<TByteSource> source(new TByteSource);
    source->Fd = fd;
    source->ByteCount = static_cast<std::uint64_t>(st.st_size);
    return source;
}

std::unique_ptr<TByteSource> TByteSource::FromMemory(std::vector<std::uint8_t> bytes) {
    std::unique_ptr<TByteSource> source(new TByteSource);
    source->ByteCount = bytes.size();
    source->Memory = std::move(bytes);
    return source;
}

std::unique_ptr<TByteSource> TByteSource::FromMemory(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    return FromMemory(std::vector<std::uint8_t>(p, p + size));
}

TByteSource::~TByteSource() {
    if (Fd >= 0) ::close(Fd);
}

void TByteSource::ReadAt(std::uint64_t offset, void* dest, std::size_t count) const {
    if (count == 0) return;
    // Subtracting instead of adding keeps a huge offset from wrapping round. With 100 bytes,
    // offset 90 and count 20 compare as 20 > 10 and throw.
    if (offset > ByteCount || count > ByteCount - offset)
        throw EReadError("Stream read error: " + std::to_string(count) + " bytes at offset " +
                         std::to_string(offset) + " lie past the end of the file (" +
                         std::to_string(ByteCount) + " bytes)");
    if (Fd < 0) {
        std::memcpy(dest, Memory.data() + offset, count);
        return;
    }
    auto* out = static_cast<std::uint8_t*>(dest);
    while (count > 0) {
        ssize_t got = ::pread(Fd, out, count, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        // Zero bytes inside the checked range means the file has shrunk since it was opened;
        // without the throw the loop would never end.
        if (got <= 0) throw EReadError("Stream read error at offset " + std::to_string(offset));
        out += got, offset += static_cast<std::uint64_t>(got), count -= static_cast<std::size_t>(got);
    }
}

void TByteSource::ReadAll(std::vector<std::uint8_t>& out) const {
    out.resize(static_cast<std::size_t>(ByteCount));
    ReadAt(0, out.data(), out.size());
}
