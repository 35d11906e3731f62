#pragma once
// On-disk records of a 3DS file: the chunk header and the point and face
// entries of the mesh lists. Little-endian, read by plain copies.
#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "3DS records are read by plain copies");

#pragma pack(push, 1)
struct TChunkHeader3DS {
    std::uint16_t Id;
    std::uint32_t Length; ///< bytes of the whole chunk, header included
};
struct TPoint3DS {
    float X, Y, Z;
};
/// A face of a 3DS face list: three 0-based point indices and a flag word.
/// VRML faces keep the fourth number of their group in Flags.
struct TFace3DS {
    std::uint16_t A, B, C, Flags;
};
#pragma pack(pop)

static_assert(offsetof(TChunkHeader3DS, Id) == 0);
static_assert(offsetof(TChunkHeader3DS, Length) == 2);
static_assert(sizeof(TChunkHeader3DS) == 6);
static_assert(offsetof(TPoint3DS, X) == 0);
static_assert(offsetof(TPoint3DS, Y) == 4);
static_assert(offsetof(TPoint3DS, Z) == 8);
static_assert(sizeof(TPoint3DS) == 12);
static_assert(offsetof(TFace3DS, A) == 0);
static_assert(offsetof(TFace3DS, B) == 2);
static_assert(offsetof(TFace3DS, C) == 4);
static_assert(offsetof(TFace3DS, Flags) == 6);
static_assert(sizeof(TFace3DS) == 8);

/// Chunk ids on the path from the file to the meshes.
enum : std::uint16_t {
    kChunkMain = 0x4D4D,
    kChunkMainAlt = 0xC23D,
    kChunkProject = 0x3DAA,
    kChunkEditor = 0x3D3D,
    kChunkNamedObject = 0x4000,
    kChunkTriMesh = 0x4100,
    kChunkPointList = 0x4110,
    kChunkFaceList = 0x4120,
    kChunkMeshMatrix = 0x4160,
    kChunkExtended = 0x8001,
    kChunkExtendedFirst = 0x8002,
    kChunkExtendedLast = 0x800F,
};
