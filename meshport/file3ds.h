#pragma once
// Reader of 3DS model files: loads the chunk tree once, then hands out the
// triangle meshes of the file's named objects, decoding their lists on demand.
// Everything it reads is checked against its chunk and the file, so a damaged
// file ends in an EReadError instead of a wild read.
#include <cstdint>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "meshport/byte_source.h"
#include "meshport/mesh3ds.h"

/// The reader's own errors; the error beep sounds before one is raised.
class E3DSError : public std::runtime_error {
  public:
    enum TKind { OutOfMemory, NotCreated, WrongDatabase, NotTheType };
    explicit E3DSError(TKind kind);
    TKind Kind() const { return ErrorKind; }
    static const char* MessageOf(TKind kind);

  private:
    TKind ErrorKind;
};

/// Decoded content of a chunk, attached to its node on first use.
struct TChunkData {
    std::string Name;                ///< 0x4000
    std::vector<TPoint3DS> Points;   ///< 0x4110
    std::vector<TFace3DS> Faces;     ///< 0x4120
};

struct TChunkNode {
    std::uint16_t Id = 0;
    std::uint32_t Length = 0;
    std::uint64_t Start = 0;             ///< file offset of the chunk header
    std::unique_ptr<TChunkData> Data;    ///< absent until first needed
    TChunkNode* Sibling = nullptr;       ///< next chunk on the same level
    TChunkNode* FirstChild = nullptr;
    TChunkNode* LastChild = nullptr;     ///< for appending in file order
};

class TFile3DS {
  public:
    /// Opens and loads a 3DS file; throws EFileOpenError or EReadError.
    explicit TFile3DS(const std::string& fileName);
    /// Loads 3DS data from an already opened source.
    TFile3DS(std::unique_ptr<TByteSource> source, std::string fileName);
    virtual ~TFile3DS();
    TFile3DS(const TFile3DS&) = delete;
    TFile3DS& operator=(const TFile3DS&) = delete;

    /// Number of meshes (named objects holding a triangle mesh).
    virtual int MeshCount();
    /// Mesh `index` (0-based), built on first request and owned by the reader;
    /// nullptr when the file has no meshes or the index is out of range.
    /// Throws E3DSError (wrong database, not the type) or EReadError.
    virtual const TMesh3DS* Mesh(int index);

    const std::string& FileName() const { return Name; }
    const TChunkNode* Root() const { return RootNode; }

  protected:
    /// For readers of other formats that fill MeshList themselves.
    struct TNoLoad {};
    TFile3DS(TNoLoad, std::string fileName);

    std::string Name;
    std::unique_ptr<TByteSource> Stream;
    /// One slot per mesh, empty until the mesh is asked for.
    std::vector<std::unique_ptr<TMesh3DS>> MeshList;

  private:
    struct TNamedObject {
        std::string Name;
        TChunkNode* Node;
        bool HoldsMesh;
    };

    void Load();
    TChunkNode* NewNode(std::uint64_t start);
    static void AppendChild(TChunkNode* parent, TChunkNode* child);
    std::uint64_t OwnDataSize(const TChunkNode& node) const;
    std::uint64_t NameLength(const TChunkNode& node) const;
    std::uint16_t ReadCount(const TChunkNode& node) const;
    TChunkData& Decode(TChunkNode& node);
    void BuildNamedObjects();
    [[noreturn]] void Corrupt(const TChunkNode& node, const std::string& what) const;

    std::deque<TChunkNode> Nodes;    ///< owns every node of the tree
    TChunkNode* RootNode = nullptr;
    std::vector<TNamedObject> NamedObjects;
    std::vector<const TNamedObject*> MeshObjects; ///< the named objects holding a mesh, in order
    bool NamesStale = true;
    int MeshTotal = -1;              ///< -1 until counted
};
