/*
 * Builds 3DS files in memory, finds and reads test data, and records the messages the library
 * sends out. The Put functions append little-endian values, the data builders use them to make a
 * chunk's own bytes, and Chunk wraps those with a header and nested chunks. Files are thus built
 * from the inside out, because a length is known only once the content is complete.
 * TMessageCapture takes over the library's message hook for its lifetime and then puts the earlier
 * one back.
 */
#pragma once
// Small helpers of the meshport tests: a byte builder for 3DS chunks, a
// capture of the library's message boxes, and the test data folder.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "meshport/message.h"

using TBytes = std::vector<std::uint8_t>;

inline void PutU16(TBytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v)), b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void PutU32(TBytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// The bit pattern is written unchanged, so 1.0f becomes 00 00 80 3F.
inline void PutF32(TBytes& b, float v) {
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    PutU32(b, u);
}

/// A chunk: id, length (header included, or `lengthOverride`), own data, sub-chunks.
inline TBytes Chunk(std::uint16_t id, const TBytes& own, std::initializer_list<TBytes> children = {},
                    long lengthOverride = -1) {
    TBytes body = own;
    for (const TBytes& c : children) body.insert(body.end(), c.begin(), c.end());
    TBytes b;
    PutU16(b, id);
    // An override changes only the number in the header, not the bytes that follow, which is how
    // damaged files are made. Only a negative value means none, so 0 can be forced too.
    PutU32(b, lengthOverride >= 0 ? static_cast<std::uint32_t>(lengthOverride)
                                  : static_cast<std::uint32_t>(body.size() + 6));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}
inline TBytes NameData(const std::string& name) {
    TBytes b(name.begin(), name.end());
    b.push_back(0);
    return b;
}
inline TBytes PointData(std::initializer_list<std::initializer_list<float>> points) {
    TBytes b;
    // The count is written even for an empty list, which then takes just two bytes.
    PutU16(b, static_cast<std::uint16_t>(points.size()));
    for (const auto& p : points)
        for (float v : p) PutF32(b, v);
    return b;
}
inline TBytes FaceData(std::initializer_list<std::initializer_list<std::uint16_t>> faces) {
    TBytes b;
    PutU16(b, static_cast<std::uint16_t>(faces.size()));
    for (const auto& f : faces)
        for (std::uint16_t v : f) PutU16(b, v);
    return b;
}
/// A named object holding a triangle mesh with the given lists.
inline TBytes MeshObject(const std::string& name, std::initializer_list<TBytes> meshChildren) {
    TBytes tri = Chunk(0x4100, {}, meshChildren);
    return Chunk(0x4000, NameData(name), {tri});
}
inline TBytes ModelFile(std::initializer_list<TBytes> editorChildren, std::uint16_t rootId = 0x4D4D) {
    TBytes editor = Chunk(0x3D3D, {}, editorChildren);
    // The editor is the root's second child, behind the 0x0002 chunk. With no editor children the
    // file takes 6 + 10 + 6 = 22 bytes.
    return Chunk(rootId, {}, {Chunk(0x0002, {3, 0, 0, 0}), editor});
}

inline std::string TestData(const std::string& relative) {
    const char* root = std::getenv("VITRELLE_TEST_DATA");
    return std::string(root ? root : "tests/data") + "/" + relative;
}
inline TBytes ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Collects the library's message boxes and beeps while alive.
class TMessageCapture {
  public:
    struct TEntry {
        TMeshportAlert Kind;
        std::string Text, Caption;
    };
    TMessageCapture() {
        // The hook keeps a pointer to this object, so the capture must not be copied or moved
        // while it is installed.
        Previous = SetMeshportMessageHook([this](TMeshportAlert kind, const std::string& text,
                                                 const std::string& caption) {
            Entries.push_back({kind, text, caption});
        });
    }
    // Nested captures must end in reverse order, or an earlier hook would be put back too soon.
    ~TMessageCapture() { SetMeshportMessageHook(std::move(Previous)); }
    int Beeps() const {
        int n = 0;
        for (const TEntry& e : Entries) n += e.Kind == TMeshportAlert::Beep;
        return n;
    }
    std::vector<TEntry> Entries;

  private:
    TMeshportMessageHook Previous;
};
