// The 3DS reader against the real model files (checked with a separate walker
// written here), the crafted edge cases of the chunk walk, and damaged files.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "meshport/file3ds.h"
#include "tests/meshport/meshport_test_support.h"

namespace {

// Building the reader already walks the chunk tree, so a damaged file can throw EReadError from
// here. A point list that claims too much is only noticed later, when Mesh() asks for it.
std::unique_ptr<TFile3DS> Load(const TBytes& bytes) {
    return std::make_unique<TFile3DS>(TByteSource::FromMemory(bytes), "test.3ds");
}

// The low byte comes first, so the bytes 10 41 give 0x4110. There is no bounds check: the caller
// must know that two bytes are there.
std::uint16_t U16(const TBytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }
std::uint32_t U32(const TBytes& b, std::size_t at) { return U16(b, at) | std::uint32_t{U16(b, at + 2)} << 16; }

// A deliberately small walker over the raw bytes: editor -> named objects ->
// triangle mesh -> point and face lists. Only trusts well-formed files.
struct TRawMesh {
    std::string Name;
    // Zero can stand for an absent list because at least the root's header lies before any real
    // one.
    std::size_t PointsAt = 0, FacesAt = 0; // offset of the list's count, 0 when absent
};
std::vector<TRawMesh> RawMeshes(const TBytes& b) {
    std::vector<TRawMesh> meshes;
    // The lambda calls itself, which is why it is held in a std::function that it captures by
    // reference.
    std::function<void(std::size_t, std::size_t)> walk = [&](std::size_t at, std::size_t end) {
        // Fewer than six bytes cannot hold an id and a length, so the walk ends there.
        while (at + 6 <= end) {
            const std::uint16_t id = U16(b, at);
            // The length counts the header too, so it leads straight to the next chunk. A length
            // of 0 would keep the loop in place for ever, one reason why only sound files may come
            // here.
            const std::size_t next = at + U32(b, at + 2);
            if (id == 0x4D4D || id == 0x3D3D) walk(at + 6, next);
            if (id == 0x4000) {
                // An object's data opens with its zero-terminated name, and its sub-chunks start
                // right after the zero. They cannot be reached without finding the terminator
                // first.
                std::size_t z = at + 6;
                while (b[z] != 0) ++z;
                for (std::size_t c = z + 1; c + 6 <= next; c += U32(b, c + 2)) {
                    // Objects without a triangle mesh, such as cameras, add no entry, so the
                    // positions in the result match the reader's mesh numbers.
                    if (U16(b, c) != 0x4100) continue;
                    TRawMesh mesh{std::string(b.begin() + static_cast<long>(at) + 6, b.begin() + static_cast<long>(z))};
                    for (std::size_t l = c + 6; l + 6 <= c + U32(b, c + 2); l += U32(b, l + 2)) {
                        // The offset skips the six header bytes and lands on the 16-bit count. If
                        // a list is repeated, the last one wins, as it does in the reader.
                        if (U16(b, l) == 0x4110) mesh.PointsAt = l + 6;
                        if (U16(b, l) == 0x4120) mesh.FacesAt = l + 6;
                    }
                    meshes.push_back(mesh);
                }
            }
            at = next;
        }
    };
    walk(0, b.size());
    return meshes;
}

// The bytes are copied because a float in the file may start at an address that is not a multiple
// of four.
float F32At(const TBytes& b, std::size_t at) {
    float f;
    std::memcpy(&f, b.data() + at, 4);
    return f;
}

// Visits a node, then everything below it, then its siblings, so the matches come out in file
// order. A null node ends the walk, which also makes an empty tree harmless.
void FindNodes(const TChunkNode* node, std::uint16_t id, std::vector<const TChunkNode*>& found) {
    for (; node; node = node->Sibling) {
        if (node->Id == id) found.push_back(node);
        FindNodes(node->FirstChild, id, found);
    }
}

} // namespace

TEST(File3DS, RealFilesMatchAnIndependentWalk) {
    // Spot figures read off a hex dump, then every mesh against the walker.
    struct TCase {
        const char* File;
        int Meshes;
        const char* FirstName;
        int FirstPoints, FirstFaces;
    };
    const TCase cases[] = {
        {"models/test1.3ds", 9, "Box01", 32, 12},
        {"models/fels.3ds", 1, "Default", 386, 768},
        {"models/cubes_with_alpha.3DS", 5, "Quader01", 26, 12},
        {"models/CameraRollAnimWithChildObject.3ds", 2, "Box01", 26, 12},
        {"models/TargetCameraAnim.3ds", 1, "Box01", 26, 12},
        {"models/RotatingCube.3DS", 1, "Box01", 26, 12},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        const TBytes bytes = ReadFileBytes(TestData(c.File));
        // ReadFileBytes gives an empty result for a file it cannot open, so a missing model stops
        // here and not inside the walker.
        ASSERT_FALSE(bytes.empty());
        const std::vector<TRawMesh> raw = RawMeshes(bytes);
        TFile3DS reader(TestData(c.File));
        ASSERT_EQ(reader.MeshCount(), c.Meshes);
        ASSERT_EQ(static_cast<int>(raw.size()), c.Meshes);
        const TMesh3DS* first = reader.Mesh(0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->MeshName, c.FirstName);
        EXPECT_EQ(first->MeshPointCount, c.FirstPoints);
        EXPECT_EQ(first->MeshFaceCount, c.FirstFaces);
        for (int i = 0; i < c.Meshes; ++i) {
            const TMesh3DS* mesh = reader.Mesh(i);
            const TRawMesh& want = raw[static_cast<std::size_t>(i)];
            ASSERT_NE(mesh, nullptr);
            EXPECT_EQ(mesh->MeshName, want.Name);
            // Each mesh of these models must have both lists. With an offset of 0 the count would
            // be read from the root's id.
            ASSERT_EQ(mesh->MeshPointCount, U16(bytes, want.PointsAt));
            ASSERT_EQ(mesh->MeshFaceCount, U16(bytes, want.FacesAt));
            ASSERT_EQ(mesh->MeshPoints.size(), mesh->MeshPointCount);
            ASSERT_EQ(mesh->MeshFaces.size(), mesh->MeshFaceCount);
            for (std::size_t p = 0; p < mesh->MeshPoints.size(); ++p) {
                // Two bytes of count come first, then three floats of four bytes per point, so
                // point 1 starts at PointsAt + 14. The values are the same bits read twice, so
                // exact comparison is right.
                const std::size_t at = want.PointsAt + 2 + 12 * p;
                ASSERT_EQ(mesh->MeshPoints[p].X, F32At(bytes, at));
                ASSERT_EQ(mesh->MeshPoints[p].Y, F32At(bytes, at + 4));
                ASSERT_EQ(mesh->MeshPoints[p].Z, F32At(bytes, at + 8));
            }
            for (std::size_t f = 0; f < mesh->MeshFaces.size(); ++f) {
                // A face takes four 16-bit numbers, three indices and the flags, so face 1 starts
                // at FacesAt + 10.
                const std::size_t at = want.FacesAt + 2 + 8 * f;
                const TFace3DS& face = mesh->MeshFaces[f];
                ASSERT_EQ(face.A, U16(bytes, at));
                ASSERT_EQ(face.B, U16(bytes, at + 2));
                ASSERT_EQ(face.C, U16(bytes, at + 4));
                ASSERT_EQ(face.Flags, U16(bytes, at + 6));
            }
        }
        // The index just past the last mesh gives null, not an exception.
        EXPECT_EQ(reader.Mesh(c.Meshes), nullptr);
        EXPECT_EQ(reader.Mesh(0), first) << "a mesh is built once and kept";
    }
}

TEST(File3DS, CameraThenMeshGivesOneMesh) {
    const TBytes camera = Chunk(0x4000, NameData("Camera01"), {Chunk(0x4700, TBytes(32, 0))});
    const TBytes mesh = MeshObject("Box", {Chunk(0x4110, PointData({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}})),
                                           Chunk(0x4120, FaceData({{0, 1, 2, 7}}))});
    auto reader = Load(ModelFile({camera, mesh}));
    // The camera is a named object as well but is not counted, so index 0 is already the box.
    ASSERT_EQ(reader->MeshCount(), 1);
    const TMesh3DS* m = reader->Mesh(0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->MeshName, "Box");
    ASSERT_EQ(m->MeshPointCount, 3);
    EXPECT_EQ(m->MeshPoints[2].X, 7.0f);
    EXPECT_EQ(m->MeshPoints[2].Z, 9.0f);
    ASSERT_EQ(m->MeshFaceCount, 1);
    EXPECT_EQ(m->MeshFaces[0].C, 2);
    EXPECT_EQ(m->MeshFaces[0].Flags, 7);
}

TEST(File3DS, ListsThatAreMissingEmptyOrRepeated) {
    // Face list without points; face count 0 with a smoothing-group sub-chunk
    // still walked; a second point list replacing the first.
    const TBytes facesOnly = MeshObject("NoPoints", {Chunk(0x4120, FaceData({{0, 1, 2, 0}, {2, 1, 0, 0}}))});
    const TBytes zeroFaces =
        MeshObject("NoFaces", {Chunk(0x4110, PointData({{0, 0, 0}})),
                               Chunk(0x4120, FaceData({}), {Chunk(0x4150, {1, 0, 0, 0})})});
    const TBytes twice = MeshObject("Twice", {Chunk(0x4110, PointData({{1, 1, 1}})),
                                              Chunk(0x4110, PointData({{2, 2, 2}, {3, 3, 3}}))});
    auto reader = Load(ModelFile({facesOnly, zeroFaces, twice}));
    ASSERT_EQ(reader->MeshCount(), 3);

    const TMesh3DS* a = reader->Mesh(0);
    EXPECT_EQ(a->MeshPointCount, 0);
    EXPECT_TRUE(a->MeshPoints.empty());
    // The faces are kept although no point exists for them to refer to. The reader does not check
    // indices against the point list; MergeMeshes drops such faces later.
    EXPECT_EQ(a->MeshFaceCount, 2);

    const TMesh3DS* b = reader->Mesh(1);
    EXPECT_EQ(b->MeshPointCount, 1);
    EXPECT_EQ(b->MeshFaceCount, 0);
    EXPECT_TRUE(b->MeshFaces.empty());
    std::vector<const TChunkNode*> faceLists;
    FindNodes(reader->Root(), 0x4120, faceLists);
    ASSERT_EQ(faceLists.size(), 2u);
    // The tree holds two face lists, in file order, since the object with two point lists has
    // none. Index 1 therefore belongs to the mesh with no faces.
    ASSERT_NE(faceLists[1]->FirstChild, nullptr); // the empty list's smoothing groups
    EXPECT_EQ(faceLists[1]->FirstChild->Id, 0x4150);

    const TMesh3DS* c = reader->Mesh(2);
    // The second list replaces the first and is not appended to it: two points, not three.
    ASSERT_EQ(c->MeshPointCount, 2);
    EXPECT_EQ(c->MeshPoints[1].Y, 3.0f);
}

TEST(File3DS, OnlyTheFirstObjectsSiblingsAreListed) {
    // The first named object depth first lies inside a container; its siblings
    // are the list, the shallower objects after the container are not.
    const TBytes deep = MeshObject("Deep", {Chunk(0x4110, PointData({{1, 0, 0}}))});
    const TBytes deepSibling = MeshObject("DeepToo", {Chunk(0x4110, PointData({{2, 0, 0}}))});
    const TBytes container = Chunk(0x4100, {}, {deep, Chunk(0x0100, {0, 0, 128, 63}), deepSibling});
    const TBytes shallow = MeshObject("Shallow", {Chunk(0x4110, PointData({{3, 0, 0}}))});
    auto reader = Load(ModelFile({container, shallow}));
    // The 0x0100 chunk between the two objects is passed over and does not end the list.
    ASSERT_EQ(reader->MeshCount(), 2);
    EXPECT_EQ(reader->Mesh(0)->MeshName, "Deep");
    EXPECT_EQ(reader->Mesh(1)->MeshName, "DeepToo");

    // Objects between which another chunk or a deeper object sits.
    const TBytes a = MeshObject("A", {Chunk(0x4110, PointData({{1, 0, 0}}))});
    const TBytes hidden = Chunk(0x4100, {}, {MeshObject("Hidden", {})});
    const TBytes c = MeshObject("C", {Chunk(0x4110, PointData({{1, 0, 0}}))});
    auto second = Load(ModelFile({a, hidden, Chunk(0xAFFF, {1, 2, 3}), c}));
    // The hidden object is deeper than A, so it is not a sibling and is left out, while C is still
    // found behind it and the unrelated chunk.
    ASSERT_EQ(second->MeshCount(), 2);
    EXPECT_EQ(second->Mesh(0)->MeshName, "A");
    EXPECT_EQ(second->Mesh(1)->MeshName, "C");
}

TEST(File3DS, ExtendedDataIsWalkedStrictly) {
    TBytes overrun;
    PutU16(overrun, 0x8003);
    PutU32(overrun, 1000); // runs past the section: dropped, walk goes on after its header
    const TBytes kept = Chunk(0x8004, {9, 9});
    const TBytes foreign = Chunk(0x1234, {1, 2, 3, 4});
    TBytes sectionBody = overrun;
    sectionBody.insert(sectionBody.end(), kept.begin(), kept.end());
    sectionBody.insert(sectionBody.end(), foreign.begin(), foreign.end());
    sectionBody.insert(sectionBody.end(), kept.begin(), kept.end()); // after the foreign id: never read
    const TBytes section = Chunk(0x8001, sectionBody);
    const TBytes mesh = MeshObject("AfterSection", {Chunk(0x4110, PointData({{5, 6, 7}}))});
    // ModelFile cannot place a chunk beside the editor, so this root is put together by hand.
    const TBytes file = Chunk(0x4D4D, {}, {section, Chunk(0x3D3D, {}, {mesh})});

    auto reader = Load(file);
    const TChunkNode* ext = reader->Root()->FirstChild;
    ASSERT_EQ(ext->Id, 0x8001);
    ASSERT_NE(ext->FirstChild, nullptr);
    EXPECT_EQ(ext->FirstChild->Id, 0x8004);
    // Start is the position of a chunk's header. The section's own header takes 6 bytes and the
    // dropped header another 6, which puts the kept chunk at 12.
    EXPECT_EQ(ext->FirstChild->Start, ext->Start + 12);
    EXPECT_EQ(ext->FirstChild->Sibling, nullptr);
    ASSERT_NE(ext->Sibling, nullptr);
    // The section's own length decides where the walk goes on, so stopping early inside it does
    // not lose the editor that follows.
    EXPECT_EQ(ext->Sibling->Id, 0x3D3D);
    ASSERT_EQ(reader->MeshCount(), 1);
    EXPECT_EQ(reader->Mesh(0)->MeshName, "AfterSection");
}

TEST(File3DS, RootKindsAndMeshErrors) {
    const TBytes mesh = MeshObject("M", {Chunk(0x4110, PointData({{1, 2, 3}}))});
    {
        // Alternative model root: meshes as usual.
        auto reader = Load(ModelFile({mesh}, 0xC23D));
        ASSERT_EQ(reader->MeshCount(), 1);
        EXPECT_EQ(reader->Mesh(0)->MeshName, "M");
    }
    {
        // Unknown root: no meshes, no error.
        TMessageCapture capture;
        auto reader = Load(ModelFile({mesh}, 0x1111));
        EXPECT_EQ(reader->MeshCount(), 0);
        EXPECT_EQ(reader->Mesh(0), nullptr);
        EXPECT_TRUE(capture.Entries.empty());
    }
    struct TCase {
        const char* Name;
        TBytes File;
        E3DSError::TKind Kind;
        const char* Message;
    };
    // The outer object holds another object where its triangle mesh should be. It is still counted
    // as a mesh, and the error comes only when that mesh is asked for.
    const TBytes nested = Chunk(0x4000, NameData("Outer"), {MeshObject("Inner", {})});
    const TCase cases[] = {
        {"project root", ModelFile({mesh}, 0x3DAA), E3DSError::WrongDatabase,
         "The database passed as an argument is the wrong kind of\rdatabase for this function."},
        {"mesh not directly below its object", ModelFile({nested}), E3DSError::NotTheType,
         "The Name passed to the functions exists but is not the type of object asked for.\r"
         "For example asking for a mesh object with the GetCameraByName3DS function."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMessageCapture capture;
        auto reader = Load(c.File);
        ASSERT_EQ(reader->MeshCount(), 1);
        // EXPECT_THROW would not give access to the exception, and its kind and text are checked
        // too. ADD_FAILURE reports the case where nothing is thrown.
        try {
            reader->Mesh(0);
            ADD_FAILURE() << "no error";
        } catch (const E3DSError& e) {
            EXPECT_EQ(e.Kind(), c.Kind);
            EXPECT_STREQ(e.what(), c.Message);
        }
        // The beep goes through the message hook as well as the exception being thrown, and there
        // must be exactly one for loading and asking together.
        EXPECT_EQ(capture.Beeps(), 1);
    }
    EXPECT_STREQ(E3DSError::MessageOf(E3DSError::OutOfMemory), "Not enough memory to complete operation.");
    EXPECT_STREQ(E3DSError::MessageOf(E3DSError::NotCreated),
                 "The database passed as an argument has not be created yet.");
}

TEST(File3DS, LongNamesKeep255Characters) {
    const std::string name(300, 'n');
    auto reader = Load(ModelFile({MeshObject(name, {Chunk(0x4110, PointData({{0, 0, 0}}))})}));
    ASSERT_EQ(reader->MeshCount(), 1);
    // The name is cut at 255 characters, but the other 45 and the terminator must still be passed
    // over, since the sub-chunks start only behind them.
    EXPECT_EQ(reader->Mesh(0)->MeshName, name.substr(0, 255));
}

TEST(File3DS, DamagedFilesFailWithAReadError) {
    const TBytes points = Chunk(0x4110, PointData({{1, 2, 3}}));
    TBytes shortPoints = Chunk(0x4110, PointData({{1, 2, 3}}));
    // Byte 6 is the low byte of the count, right after the id and the length. The chunk's length
    // stays correct at 6 + 2 + 12 = 20 bytes, so only the count is wrong.
    shortPoints[6] = 200; // 200 points claimed, one held
    TBytes unterminated = {'A', 'B', 'C'};
    TBytes manyFaces;
    // The list would need 500 * 8 = 4000 bytes after the count, and the chunk ends right there.
    PutU16(manyFaces, 500); // 500 faces claimed, none held

    struct TCase {
        const char* Name;
        TBytes File;
        bool FailsOnLoad; // else on asking for the mesh
    };
    // In the case with the child past its parent, the object really takes 6 + 2 = 8 bytes but
    // claims 40. A length of 3 is less than the header it has to include, and the partial header
    // leaves 3 bytes where 6 are needed.
    const TCase cases[] = {
        {"shorter than a header", {0x4D, 0x4D, 0x10}, true},
        {"root longer than the file", Chunk(0x4D4D, {}, {Chunk(0x3D3D, {})}, 500), true},
        {"child past its parent", Chunk(0x4D4D, {}, {Chunk(0x3D3D, {}, {Chunk(0x4000, NameData("X"), {}, 40)})}), true},
        {"length below the header", Chunk(0x4D4D, {}, {Chunk(0x3D3D, {}, {}, 3), Chunk(0x0002, {})}), true},
        {"partial header at a parent's end", Chunk(0x4D4D, {}, {Chunk(0x3D3D, {1, 2, 3})}), true},
        {"name without terminator", ModelFile({Chunk(0x4000, unterminated)}), true},
        {"face count past the chunk", ModelFile({MeshObject("F", {Chunk(0x4120, manyFaces)})}), true},
        {"matrix chunk too short", ModelFile({MeshObject("F", {points, Chunk(0x4160, TBytes(20, 0))})}), true},
        {"point count past the chunk", ModelFile({MeshObject("P", {shortPoints})}), false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.FailsOnLoad) {
            EXPECT_THROW(Load(c.File), EReadError);
        } else {
            // Loading has to succeed here, because the tree itself is sound and the point count is
            // only compared with the data when the mesh is built.
            auto reader = Load(c.File);
            ASSERT_EQ(reader->MeshCount(), 1);
            EXPECT_THROW(reader->Mesh(0), EReadError);
            EXPECT_THROW(reader->Mesh(0), EReadError) << "asking again fails the same way";
        }
    }
    // The path constructor opens the file at once, with an error type apart from that of damaged
    // content.
    EXPECT_THROW(TFile3DS("/nonexistent/model.3ds"), EFileOpenError);
}

TEST(File3DS, EveryTruncationAndByteDamageEndsCleanly) {
    // Under the sanitizers: no prefix of a real file and no single damaged
    // byte of a crafted one reads out of bounds or crashes.
    auto exercise = [](const TBytes& bytes) {
        // The inner try lets the loop go on to the next mesh after a bad one. Only the listed
        // exceptions count as a clean end; another type escapes and fails the test, as would an
        // E3DSError from loading.
        try {
            auto reader = Load(bytes);
            for (int i = 0; i < reader->MeshCount(); ++i) {
                try {
                    if (const TMesh3DS* m = reader->Mesh(i)) {
                        ASSERT_EQ(m->MeshPoints.size(), m->MeshPointCount);
                        ASSERT_EQ(m->MeshFaces.size(), m->MeshFaceCount);
                    }
                } catch (const E3DSError&) {
                } catch (const EReadError&) {
                }
            }
        } catch (const EReadError&) {
        }
    };
    const TBytes real = ReadFileBytes(TestData("models/CameraRollAnimWithChildObject.3ds"));
    // Each mesh error beeps through the message hook, and the loops below can raise many of them,
    // so the capture keeps them from the default handler.
    TMessageCapture quiet;
    int loaded = 0;
    // The prefixes run from no bytes at all to one byte short of the file; the whole file is left
    // out because it would load.
    for (std::size_t n = 0; n < real.size(); ++n) {
        TBytes prefix(real.begin(), real.begin() + static_cast<long>(n));
        exercise(prefix);
        try {
            Load(prefix);
            ++loaded;
        } catch (const EReadError&) {
        }
    }
    EXPECT_EQ(loaded, 0) << "a cut file contradicts its root length";

    // The file is small enough to damage each byte in turn, yet it has a camera, points, faces
    // with a sub-chunk and a matrix. Ids, lengths, counts and data are therefore all hit.
    const TBytes crafted = ModelFile(
        {Chunk(0x4000, NameData("Cam"), {Chunk(0x4700, TBytes(8, 0))}),
         MeshObject("M", {Chunk(0x4110, PointData({{1, 2, 3}, {4, 5, 6}})), Chunk(0x4120, FaceData({{0, 1, 1, 0}}), {Chunk(0x4150, {0, 0, 0, 0})}),
                          Chunk(0x4160, TBytes(48, 0))})});
    for (std::size_t i = 0; i < crafted.size(); ++i)
        for (std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0xFF}, std::uint8_t{0x41}}) {
            // A fresh copy is damaged each time, so at most one byte differs from the sound file.
            // 0xFF in the top byte of a length claims about 4 GB and puts the reader's bounds
            // arithmetic to the test.
            TBytes damaged = crafted;
            damaged[i] = value;
            exercise(damaged);
        }
}
