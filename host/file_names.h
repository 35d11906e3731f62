#pragma once
// File name helpers: numbered patterns ("shot_%04d.png"), temporary names
// beside a target, and a temporary file that disappears unless committed.
#include <string>

/// A numbered file name: Prefix + number (zero-padded to Width) + Suffix.
struct TNumberPattern {
    std::string Prefix;
    std::string Suffix;
    int Width = 0;
    std::string Format(long number) const;
};

/// True when `path` holds exactly one "%d" or "%0Nd" (N 1..9) in its file name
/// part; "%%" stands for a literal percent sign. Throws a usage error for any
/// other '%' sequence in the file name.
bool ParseNumberPattern(const std::string& path, TNumberPattern& pattern);

std::string LowerExtension(const std::string& path);
std::string FolderOf(const std::string& path);
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);

/// A hidden name in the same folder as `path`, unique to this process and call.
std::string TemporaryNameFor(const std::string& path);

/// Throws a failure naming `path` when its folder does not exist or cannot be written.
void CheckWritableFolder(const std::string& path);

/// Owns a temporary file for `target`: removed on destruction unless Commit()
/// renamed it over the target.
class TTemporaryFile {
  public:
    explicit TTemporaryFile(std::string target) : Target(std::move(target)), Path(TemporaryNameFor(Target)) {}
    ~TTemporaryFile();
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;
    const std::string& TempPath() const { return Path; }
    const std::string& TargetPath() const { return Target; }
    /// Renames the temporary over the target; throws a failure naming the target.
    void Commit();

  private:
    std::string Target;
    std::string Path;
    bool Committed = false;
};

/// Writes `size` bytes to `path` through a temporary file; throws a failure naming `path`.
void WriteFileAtomically(const std::string& path, const void* data, std::size_t size);
