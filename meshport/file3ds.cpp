/*
 * Reads a 3DS file as a tree of nested chunks and hands out its triangle meshes on request. Load
 * walks the file during construction and keeps just the id, offset and length of each chunk,
 * checking that children fit their parents. MeshCount then lists the named objects that hold a
 * mesh, and Mesh decodes one of them on first use and caches it. Payloads are read late, so the
 * stream has to stay open as long as the reader lives. Damaged data surfaces as EReadError, memory
 * and database errors as E3DSError.
 */
#include "meshport/file3ds.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "meshport/message.h"

namespace {

constexpr std::uint64_t kHeaderSize = sizeof(TChunkHeader3DS);
constexpr std::size_t kMaxNameLength = 255;

bool IsRootId(std::uint16_t id) { return id == kChunkMain || id == kChunkMainAlt || id == kChunkProject; }

[[noreturn]] void Raise(E3DSError::TKind kind) {
    MeshportAlert(TMeshportAlert::Beep);
    throw E3DSError(kind);
}

std::string Hex(std::uint16_t id) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s = "0x0000";
    // Fills from the right, lowest four bits first: 0x4110 puts 0, 1, 1, 4 into positions 5 down
    // to 2.
    for (int i = 0; i < 4; ++i) s[5 - i] = digits[(id >> (4 * i)) & 15];
    return s;
}

/// First node with `id` among the descendants of `under`, depth first in file order.
TChunkNode* FindBelow(const TChunkNode* under, std::uint16_t id) {
    std::vector<TChunkNode*> pending;
    if (under->FirstChild) pending.push_back(under->FirstChild);
    while (!pending.empty()) {
        TChunkNode* node = pending.back();
        pending.pop_back();
        if (node->Id == id) return node;
        // The sibling is pushed before the child so that the child is popped first. For A holding
        // A1, followed by B, the visits run A, A1, B. Siblings of `under` itself are never
        // reached.
        if (node->Sibling) pending.push_back(node->Sibling);
        if (node->FirstChild) pending.push_back(node->FirstChild);
    }
    return nullptr;
}

} // namespace

E3DSError::E3DSError(TKind kind) : std::runtime_error(MessageOf(kind)), ErrorKind(kind) {}

const char* E3DSError::MessageOf(TKind kind) {
    switch (kind) {
    case OutOfMemory: return "Not enough memory to complete operation.";
    case NotCreated: return "The database passed as an argument has not be created yet.";
    case WrongDatabase:
        return "The database passed as an argument is the wrong kind of\rdatabase for this function.";
    case NotTheType:
        return "The Name passed to the functions exists but is not the type of object asked for.\r"
               "For example asking for a mesh object with the GetCameraByName3DS function.";
    }
    return "";
}

TFile3DS::TFile3DS(const std::string& fileName) : TFile3DS(TByteSource::OpenFile(fileName), fileName) {}

TFile3DS::TFile3DS(std::unique_ptr<TByteSource> source, std::string fileName)
    : Name(std::move(fileName)), Stream(std::move(source)) {
    try {
        Load();
    } catch (const std::bad_alloc&) {
        Raise(E3DSError::OutOfMemory);
    }
}

// Load is not run here, so no chunk is read and no stream is opened.
TFile3DS::TFile3DS(TNoLoad, std::string fileName) : Name(std::move(fileName)) {}

TFile3DS::~TFile3DS() = default;

void TFile3DS::Corrupt(const TChunkNode& node, const std::string& what) const {
    throw EReadError("Stream read error: chunk " + Hex(node.Id) + " at offset " + std::to_string(node.Start) +
                     " of \"" + Name + "\" " + what);
}

// Callers keep the returned pointer while more nodes are added, so Nodes must be a container that
// does not move its elements as it grows. The length is stored unchecked; Load tests it before
// using it.
TChunkNode* TFile3DS::NewNode(std::uint64_t start) {
    TChunkNode& node = Nodes.emplace_back();
    node.Start = start;
    TChunkHeader3DS header;
    Stream->ReadAt(start, &header, sizeof header);
    node.Id = header.Id;
    node.Length = header.Length;
    return &node;
}

void TFile3DS::AppendChild(TChunkNode* parent, TChunkNode* child) {
    if (parent->LastChild)
        parent->LastChild->Sibling = child;
    else
        parent->FirstChild = child;
    parent->LastChild = child;
}

// Counts the terminating zero: "Box" gives 4. The search stops at the end of the chunk, so a name
// lacking its zero cannot run on into the next chunk.
std::uint64_t TFile3DS::NameLength(const TChunkNode& node) const {
    const std::uint64_t first = node.Start + kHeaderSize, end = node.Start + node.Length;
    char block[256];
    for (std::uint64_t at = first; at < end;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof block, end - at));
        Stream->ReadAt(at, block, n);
        if (const void* zero = std::memchr(block, 0, n))
            return at - first + static_cast<std::uint64_t>(static_cast<const char*>(zero) - block) + 1;
        at += n;
    }
    Corrupt(node, "holds a name without its terminating zero byte");
}

std::uint16_t TFile3DS::ReadCount(const TChunkNode& node) const {
    if (node.Length < kHeaderSize + 2) Corrupt(node, "is too short for its count");
    std::uint16_t count;
    Stream->ReadAt(node.Start + kHeaderSize, &count, sizeof count);
    return count;
}

// Bytes between the header and the first sub-chunk. Chunks the import does not
// need are walked as if they had no sub-chunks.
std::uint64_t TFile3DS::OwnDataSize(const TChunkNode& node) const {
    // Callers must have checked that Length covers the header, or this would wrap to a huge
    // number.
    const std::uint64_t room = node.Length - kHeaderSize;
    std::uint64_t own;
    switch (node.Id) {
    case kChunkMain:
    case kChunkMainAlt:
    case kChunkProject:
    case kChunkEditor:
    case kChunkTriMesh:
    case kChunkExtended: return 0;
    case kChunkNamedObject: return NameLength(node);
    // Sub-chunks can follow the faces: a count of 3 gives 2 + 24 = 26 bytes, so the first one
    // starts 32 bytes after the chunk's start.
    case kChunkFaceList: own = 2 + 8 * std::uint64_t{ReadCount(node)}; break;
    case kChunkMeshMatrix: own = 48; break;
    default: return room;
    }
    if (own > room) Corrupt(node, "claims more data than its length holds");
    return own;
}

// An unknown root id is no error: the root stays without children and the reader reports zero
// meshes. A file too short for one header does throw.
void TFile3DS::Load() {
    NamesStale = true;
    RootNode = NewNode(0);
    if (!IsRootId(RootNode->Id)) return;
    if (RootNode->Length > Stream->Size()) Corrupt(*RootNode, "runs past the end of the file");

    struct TFrame {
        TChunkNode* Node;
        std::uint64_t End;
        bool Extended;
    };
    // An explicit stack: nesting depth is whatever the file says.
    std::vector<TFrame> frames{{RootNode, RootNode->Length, false}};
    // One position serves all frames. A finished chunk leaves it at its own end, which is where
    // the parent looks for the next child.
    std::uint64_t pos = kHeaderSize;
    while (!frames.empty()) {
        // A copy, because the push at the end of the loop may move the vector's storage.
        const TFrame frame = frames.back();
        if (pos >= frame.End) {
            frames.pop_back();
            continue;
        }
        const std::uint64_t start = pos;
        if (frame.Extended) {
            // Extended-data sections are checked strictly and walked over
            // rather than trusted: a foreign id or a bad size ends or skips.
            if (frame.End - start < kHeaderSize) {
                pos = frame.End;
                continue;
            }
            TChunkHeader3DS header;
            Stream->ReadAt(start, &header, sizeof header);
            if (header.Id < kChunkExtendedFirst || header.Id > kChunkExtendedLast || header.Length < kHeaderSize) {
                pos = frame.End;
                continue;
            }
            // Only the header is stepped over, so scanning resumes six bytes on. The same overrun
            // outside extended data throws instead.
            if (start + header.Length > frame.End) {
                pos = start + kHeaderSize;
                continue;
            }
        } else if (frame.End - start < kHeaderSize) {
            Corrupt(*frame.Node, "ends inside a chunk header at offset " + std::to_string(start));
        }
        TChunkNode* node = NewNode(start);
        if (node->Length < kHeaderSize) Corrupt(*node, "has a length below its header size");
        if (start + node->Length > frame.End) Corrupt(*node, "runs past the end of its parent");
        AppendChild(frame.Node, node);
        pos = start + kHeaderSize + OwnDataSize(*node);
        // A chunk without sub-chunks is pushed too; its position already equals its end, so the
        // next turn pops it. The Extended flag passes down to everything below.
        frames.push_back({node, start + node->Length, frame.Extended || node->Id == kChunkExtended});
    }
}

// The result is stored in the node only once complete, so a read that throws leaves nothing half
// decoded and the next call tries again.
TChunkData& TFile3DS::Decode(TChunkNode& node) {
    if (node.Data) return *node.Data;
    auto data = std::make_unique<TChunkData>();
    const std::uint64_t first = node.Start + kHeaderSize;
    switch (node.Id) {
    case kChunkNamedObject: {
        const std::uint64_t length = NameLength(node) - 1;
        // Longer names are cut to 255 bytes; the terminating zero is left out.
        data->Name.resize(static_cast<std::size_t>(std::min<std::uint64_t>(length, kMaxNameLength)));
        Stream->ReadAt(first, data->Name.data(), data->Name.size());
        break;
    }
    case kChunkPointList: {
        const std::uint16_t count = ReadCount(node);
        // The walk takes a point list as one opaque block, so its count is first tested here. Ten
        // points need 2 + 120 bytes after the header.
        if (2 + sizeof(TPoint3DS) * std::uint64_t{count} > node.Length - kHeaderSize)
            Corrupt(node, "counts " + std::to_string(count) + " points but does not hold them");
        data->Points.resize(count);
        Stream->ReadAt(first + 2, data->Points.data(), count * sizeof(TPoint3DS));
        break;
    }
    case kChunkFaceList: {
        const std::uint16_t count = ReadCount(node); // fits: checked by the walk
        data->Faces.resize(count);
        Stream->ReadAt(first + 2, data->Faces.data(), count * sizeof(TFace3DS));
        break;
    }
    default: break;
    }
    node.Data = std::move(data);
    return *node.Data;
}

void TFile3DS::BuildNamedObjects() {
    NamedObjects.clear();
    NamesStale = false;
    if (!RootNode) return;
    const TChunkNode* editor = RootNode->Id == kChunkEditor ? RootNode : FindBelow(RootNode, kChunkEditor);
    if (!editor) return;
    // Starts at the first named object below the editor chunk and then follows its siblings,
    // passing over other kinds of chunk.
    for (TChunkNode* node = FindBelow(editor, kChunkNamedObject); node; node = node->Sibling) {
        if (node->Id != kChunkNamedObject) continue;
        NamedObjects.push_back({Decode(*node).Name, node, FindBelow(node, kChunkTriMesh) != nullptr});
    }
}

// MeshTotal is set last and doubles as the "already built" mark, so a failed attempt is repeated
// on the next call. MeshObjects points into NamedObjects, which must not change afterwards.
int TFile3DS::MeshCount() {
    if (MeshTotal >= 0) return MeshTotal;
    try {
        if (NamesStale) BuildNamedObjects();
        MeshObjects.clear();
        for (const TNamedObject& o : NamedObjects)
            if (o.HoldsMesh) MeshObjects.push_back(&o);
        MeshList.resize(MeshObjects.size());
        MeshTotal = static_cast<int>(MeshObjects.size());
    } catch (const std::bad_alloc&) {
        Raise(E3DSError::OutOfMemory);
    }
    return MeshTotal;
}

// A file without meshes returns null before the root is examined. One with meshes under a project
// root is counted but refused as the wrong database. The returned mesh belongs to the reader.
const TMesh3DS* TFile3DS::Mesh(int index) {
    if (MeshCount() == 0) return nullptr;
    if (!RootNode) Raise(E3DSError::NotCreated);
    if (RootNode->Id != kChunkMain && RootNode->Id != kChunkMainAlt) Raise(E3DSError::WrongDatabase);
    if (index < 0 || index >= MeshTotal) return nullptr;
    auto& slot = MeshList[static_cast<std::size_t>(index)];
    if (slot) return slot.get();
    try {
        const TNamedObject* object = MeshObjects[static_cast<std::size_t>(index)];
        // Looks at direct children only, while HoldsMesh accepts a mesh at any depth; one nested
        // deeper ends in NotTheType.
        TChunkNode* triMesh = object->Node->FirstChild;
        while (triMesh && triMesh->Id != kChunkTriMesh) triMesh = triMesh->Sibling;
        if (!triMesh) Raise(E3DSError::NotTheType);

        // Decode everything first, so a damaged list leaves the tree intact
        // for the next request.
        TChunkNode* points = nullptr;
        TChunkNode* faces = nullptr;
        // If a list occurs more than once, the last one wins.
        for (TChunkNode* child = triMesh->FirstChild; child; child = child->Sibling) {
            if (child->Id == kChunkPointList) Decode(*child), points = child;
            if (child->Id == kChunkFaceList) Decode(*child), faces = child;
        }
        auto mesh = std::make_unique<TMesh3DS>();
        mesh->MeshName = object->Name;
        if (points) {
            mesh->MeshPoints = std::move(points->Data->Points);
            mesh->MeshPointCount = static_cast<std::uint16_t>(mesh->MeshPoints.size());
            // The points have been moved out, so the emptied data is dropped; otherwise a later
            // Decode would return it as a valid, empty list.
            points->Data.reset();
        }
        if (faces) {
            mesh->MeshFaces = std::move(faces->Data->Faces);
            mesh->MeshFaceCount = static_cast<std::uint16_t>(mesh->MeshFaces.size());
            faces->Data.reset();
        }
        slot = std::move(mesh);
    } catch (const std::bad_alloc&) {
        Raise(E3DSError::OutOfMemory);
    }
    return slot.get();
}
