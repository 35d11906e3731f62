#pragma once
// The byte stream the model readers read through: a file opened for reading,
// or bytes already in memory (tests, fuzzing). Reads are positioned and
// checked, so a reader can never run past the end of what is there.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

/// Base of the stream errors: the file could not be opened or read.
class EStreamError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
/// The file could not be opened (missing, no permission, not a plain file).
class EFileOpenError : public EStreamError {
  public:
    using EStreamError::EStreamError;
};
/// A read went past the end of the data, or the data is malformed.
class EReadError : public EStreamError {
  public:
    using EStreamError::EStreamError;
};

class TByteSource {
  public:
    /// Opens a plain file for reading; throws EFileOpenError.
    static std::unique_ptr<TByteSource> OpenFile(const std::string& path);
    static std::unique_ptr<TByteSource> FromMemory(std::vector<std::uint8_t> bytes);
    static std::unique_ptr<TByteSource> FromMemory(const void* data, std::size_t size);

    ~TByteSource();
    TByteSource(const TByteSource&) = delete;
    TByteSource& operator=(const TByteSource&) = delete;

    std::uint64_t Size() const { return ByteCount; }
    /// Copies `count` bytes at `offset`; throws EReadError when they are not all there.
    void ReadAt(std::uint64_t offset, void* dest, std::size_t count) const;
    /// Reads everything into `out` (resized to Size()).
    void ReadAll(std::vector<std::uint8_t>& out) const;

  private:
    TByteSource() = default;
    int Fd = -1;
    std::uint64_t ByteCount = 0;
    std::vector<std::uint8_t> Memory;
};
