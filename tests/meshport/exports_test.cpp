// The C exports: the shared library as the plug-in loads it, and the
// non-interactive file import with its results and warnings.
#include <gtest/gtest.h>

#include <cmath>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>

#include "meshport/meshport_api.h"
#include "meshport/message.h"
#include "meshport/model_kind.h"
#include "platform/gui/backends/headless/headless.h"
#include "tests/meshport/meshport_test_support.h"

namespace {

// Checks the C functions in two ways: the first test calls them through dlopen and dlsym, the
// later ones use the code linked into the test program. There is one current figure: an import
// replaces it, the count, pointer and entry functions read it, and Free3DSFigure drops its points
// and faces, so a test must import before it reads. Inputs that the test data does not hold are
// built in memory and written below TempDir. LibraryPath falls back to build/bin, relative to the
// working directory, when VITRELLE_BIN is unset.
std::string LibraryPath() {
    const char* bin = std::getenv("VITRELLE_BIN");
    return std::string(bin ? bin : "build/bin") + "/libmeshport.so";
}

// Made once, on the first call; later calls return the same path without checking that it still
// exists. FileImportResults deletes the folder at its end, so nothing may be written here after
// that.
const std::filesystem::path& TempDir() {
    static const std::filesystem::path dir = [] {
        char pattern[] = "/tmp/meshport_test_XXXXXX";
        return std::filesystem::path(mkdtemp(pattern));
    }();
    return dir;
}

std::string WriteTemp(const std::string& name, const TBytes& bytes) {
    const std::filesystem::path path = TempDir() / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a reader gets the path.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

} // namespace

TEST(Exports, SharedLibraryHandsOverAFigure) {
    void* lib = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    // EXPECT lets the lookups go on, so one run lists every missing name. The HasFailure check
    // below then stops the test before a null pointer is called.
    auto sym = [&](const char* name) {
        void* p = dlsym(lib, name);
        EXPECT_NE(p, nullptr) << name;
        return p;
    };
    auto getFigure = reinterpret_cast<TGet3DSFigureProc>(sym("Get3DSFigure"));
    auto getNP = reinterpret_cast<TGet3DSCountProc>(sym("Get3DSNP"));
    auto getNTr = reinterpret_cast<TGet3DSCountProc>(sym("Get3DSNTr"));
    auto pointPtr = reinterpret_cast<TGet3DSPointPtrProc>(sym("Get3DSPointPtr"));
    auto facePtr = reinterpret_cast<TGet3DSFacePtrProc>(sym("Get3DSFacePtr"));
    auto getPoint = reinterpret_cast<TGet3DSEntryProc>(sym("Get3DSPoint"));
    auto getFace = reinterpret_cast<TGet3DSEntryProc>(sym("Get3DSFace"));
    auto freeFigure = reinterpret_cast<TFree3DSFigureProc>(sym("Free3DSFigure"));
    auto fromFile = reinterpret_cast<TGet3DSFigureFromFileProc>(sym("Get3DSFigureFromFile"));
    auto failure = reinterpret_cast<TGet3DSImportFailureProc>(sym("Get3DSImportFailure"));
    ASSERT_FALSE(HasFailure());

    EXPECT_EQ(getNP(), 0) << "zero at load";
    // Nine boxes of 32 points and 12 triangles each.
    EXPECT_EQ(fromFile("/nonexistent/model.wrl", 70.0f, MESHPORT_CENTRE_MINIMAX), MESHPORT_ERROR_OPEN);
    EXPECT_NE(std::string(failure()).find("/nonexistent/model.wrl"), std::string::npos) << failure();
    ASSERT_EQ(fromFile(TestData("models/test1.3ds").c_str(), 70.0f, MESHPORT_CENTRE_MINIMAX), MESHPORT_OK);
    // The failed import above left a text; a successful one must clear it.
    EXPECT_STREQ(failure(), "");
    const int n = getNP(), t = getNTr();
    ASSERT_EQ(n, 9 * 32);
    ASSERT_EQ(t, 9 * 12);
    // Both arrays are flat, three entries to a point or triangle: point i starts at points[3 * i],
    // so i % 3 in the loop is the axis.
    const float* points = pointPtr();
    const std::int32_t* faces = facePtr();
    float largest = 0, lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (int i = 0; i < 3 * n; ++i) {
        largest = std::max(largest, std::fabs(points[i]));
        lo[i % 3] = std::min(lo[i % 3], points[i]), hi[i % 3] = std::max(hi[i % 3], points[i]);
    }
    // The figure is scaled until its largest coordinate, sign ignored, is the 70 asked for.
    // Minimax centring puts the middle of each axis at 0, so lowest and highest cancel out, as -70
    // and 70 would.
    EXPECT_NEAR(largest, 70.0f, 1e-4);
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(lo[axis] + hi[axis], 0.0f, 1e-3) << axis;
    for (int i = 0; i < 3 * t; ++i) ASSERT_TRUE(faces[i] >= 0 && faces[i] < n);
    // Faces of the second box point into the second box's points.
    EXPECT_GE(std::min({faces[36], faces[37], faces[38]}), 32);

    // The index is 16 bits wide: 65536 + k reads entry k.
    float point[3];
    std::int32_t face[3];
    // 65541 is cut to 5. The result is the offset of the entry's first value, 5 * 3 = 15, and the
    // 12 bytes compared are three floats.
    EXPECT_EQ(getPoint(static_cast<std::uint16_t>(65536 + 5), point), 15);
    EXPECT_EQ(0, std::memcmp(point, points + 15, 12));
    EXPECT_EQ(getFace(static_cast<std::uint16_t>(65536 + 7), face), 21);
    EXPECT_EQ(0, std::memcmp(face, faces + 21, 12));

    EXPECT_EQ(freeFigure(), 0);
    EXPECT_EQ(getNP(), 0);
    EXPECT_EQ(getNTr(), t) << "the triangle count keeps its value";
    EXPECT_EQ(pointPtr(), nullptr);
    EXPECT_EQ(freeFigure(), 0);
    EXPECT_EQ(getNP(), 0);

    // With nobody to answer the open dialog it is cancelled: no figure.
    ASSERT_EQ(fromFile(TestData("models/fels.3ds").c_str(), 70.0f, MESHPORT_CENTRE_NONE), MESHPORT_OK);
    // The import just before gives the figure that the cancelled dialog must drop; without it the
    // count would be 0 anyway.
    getFigure(70.0f, "/tmp");
    EXPECT_EQ(getNP(), 0);
    // Comes last, because the looked-up functions and the library's arrays must not be used once
    // it is closed.
    dlclose(lib);
}

TEST(Exports, FileImportResults) {
    TBytes badFace;
    PutU16(badFace, 1);
    // Corners 0, 1 and 9, though the mesh has only two points: the face is left out with a
    // warning, and the import still succeeds with 2 points and 0 triangles.
    for (std::uint16_t v : {0, 1, 9, 0}) PutU16(badFace, v);
    const TBytes dropped = ModelFile({MeshObject("M", {Chunk(0x4110, PointData({{1, 0, 0}, {0, 2, 0}})),
                                                       Chunk(0x4120, badFace)})});
    const TBytes pointless = ModelFile({MeshObject("M", {Chunk(0x4120, FaceData({{0, 0, 0, 0}}))})});
    TBytes damaged = ReadFileBytes(TestData("models/RotatingCube.3DS"));
    damaged.resize(damaged.size() / 2);
    // Mesh A is whole and B lacks its coordIndex. The expected 0 points show that A is not kept
    // when a later mesh fails.
    const std::string brokenOff = "#VRML V2.0 utf8\nDEF A S { point [ 0 0 0, 1 0 0, 0 1 0 ] coordIndex [ 0 1 2 -1 ] }\n"
                                  "DEF B S { point [ 1 1 1 ] }\n";

    struct TCase {
        const char* Name;
        std::string Path;
        int Centring;
        int Result;
        int Points, Triangles;
        const char* Says; // part of a captured warning, or of the failure; nullptr for neither
    };
    // The folder row uses the comma operator to create the folder before its path is taken. Its
    // name ends in .3ds so that the extension fits and only the kind of file is wrong.
    const TCase cases[] = {
        {"3DS", TestData("models/cubes_with_alpha.3DS"), MESHPORT_CENTRE_AVERAGE, MESHPORT_OK, 5 * 26, 5 * 12, nullptr},
        {"VRML", TestData("models/Wuson.wrl"), MESHPORT_CENTRE_NONE, MESHPORT_OK, 3205, 3732, nullptr},
        {"VRML broken off after a mesh", WriteTemp("broken.wrl", TBytes(brokenOff.begin(), brokenOff.end())), 0,
         MESHPORT_ERROR_READ, 0, 0, "no \"coordIndex\""},
        {"faces outside their mesh", WriteTemp("dropped.3ds", dropped), 0, MESHPORT_OK, 2, 0, "1 faces left out"},
        {"no meshes", TestData("models/HelloWorld.wrl"), 0, MESHPORT_ERROR_NO_MESHES, 0, 0, nullptr},
        {"meshes without points", WriteTemp("pointless.3ds", pointless), 0, MESHPORT_ERROR_EMPTY, 0, 0, nullptr},
        {"damaged", WriteTemp("damaged.3ds", damaged), 0, MESHPORT_ERROR_READ, 0, 0, "Stream read error"},
        {"missing", "/nonexistent/dir/model.3ds", 0, MESHPORT_ERROR_OPEN, 0, 0, "Cannot open"},
        {"a folder", (std::filesystem::create_directory(TempDir() / "folder.3ds"), TempDir() / "folder.3ds").string(),
         0, MESHPORT_ERROR_OPEN, 0, 0, "Not a plain file"},
        {"other extension", TestData("README.md"), 0, MESHPORT_ERROR_FILE_TYPE, 0, 0, nullptr},
        {"unknown centring", TestData("models/fels.3ds"), 3, MESHPORT_ERROR_ARGUMENT, 0, 0, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // New for each case, so a message from an earlier one cannot satisfy Says.
        TMessageCapture capture;
        // A figure from before must not survive a failed import.
        ASSERT_EQ(Get3DSFigureFromFile(TestData("models/RotatingCube.3DS").c_str(), 1.0f, 0), MESHPORT_OK);
        EXPECT_EQ(Get3DSFigureFromFile(c.Path.c_str(), 70.0f, c.Centring), c.Result);
        if (c.Points >= 0) {
            EXPECT_EQ(Get3DSNP(), c.Points);
            EXPECT_EQ(Get3DSNTr(), c.Triangles);
        } else {
            EXPECT_GT(Get3DSNP(), 0);
        }
        if (c.Result != MESHPORT_OK) {
            EXPECT_EQ(Get3DSPointPtr(), nullptr);
        }
        // A failure is told once, by the caller; only warnings go to the hook.
        const std::string failure = Get3DSImportFailure();
        EXPECT_EQ(failure.empty(), c.Result == MESHPORT_OK) << failure;
        // A failure holds the text itself, while a warning reaches the capture, so both are
        // searched. Without Says there is nothing to find and found starts true.
        bool found = c.Says == nullptr || failure.find(c.Says) != std::string::npos;
        for (const auto& e : capture.Entries) {
            if (c.Says && e.Text.find(c.Says) != std::string::npos) found = true;
            EXPECT_TRUE(failure.empty() || e.Text.find(failure) == std::string::npos) << e.Text;
        }
        EXPECT_TRUE(found) << "missing message " << c.Says;
    }
    EXPECT_EQ(Get3DSFigureFromFile(nullptr, 70.0f, 0), MESHPORT_ERROR_ARGUMENT);
    EXPECT_EQ(Get3DSFigureFromFile(TestData("models/fels.3ds").c_str(), NAN, 0), MESHPORT_ERROR_ARGUMENT);
    Free3DSFigure();
    std::filesystem::remove_all(TempDir());
}

TEST(Exports, ReaderChosenByExtension) {
    struct TCase {
        const char* Name;
        TModelKind Kind;
    };
    // The kind depends on what follows the last dot, in upper or lower case: dir.x/a.WRL is VRML
    // despite the dot in its folder, and 3ds without a dot has no extension at all.
    const TCase cases[] = {
        {"a.3ds", TModelKind::File3DS}, {"a.3DS", TModelKind::File3DS}, {"dir.x/a.WRL", TModelKind::VRML},
        {"a.vrml", TModelKind::VRML},   {"a.vrl", TModelKind::VRML},    {"a.wrml", TModelKind::VRML},
        {"a.Vrm", TModelKind::VRML},    {"a.obj", TModelKind::None},    {"3ds", TModelKind::None},
        {"a.x3ds", TModelKind::None},   {"a..3ds", TModelKind::File3DS}, {"", TModelKind::None},
    };
    for (const TCase& c : cases) EXPECT_EQ(ModelKindOf(c.Name), c.Kind) << c.Name;
}

TEST(Exports, StrayIndicesCopyNothing) {
    ASSERT_EQ(Get3DSFigureFromFile(TestData("models/RotatingCube.3DS").c_str(), 1.0f, 0), MESHPORT_OK);
    const std::uint16_t pastPoints = static_cast<std::uint16_t>(Get3DSNP());
    const std::uint16_t pastFaces = static_cast<std::uint16_t>(Get3DSNTr());
    float point[3] = {7, 7, 7};
    std::int32_t face[3] = {7, 7, 7};
    // For an index out of range the return value is still the index times 3; only the copy is left
    // out, so the sevens stay.
    EXPECT_EQ(Get3DSPoint(pastPoints, point), pastPoints * 3);
    EXPECT_EQ(Get3DSFace(pastFaces, face), pastFaces * 3);
    EXPECT_EQ(point[0], 7);
    EXPECT_EQ(face[0], 7);
    // After Free3DSFigure the triangle count stays, but there is nothing to copy.
    Free3DSFigure();
    // Index 0 can lie below the triangle count that was kept, so a check against the count alone
    // would let it through to a null pointer.
    EXPECT_EQ(Get3DSFace(0, face), 0);
    EXPECT_EQ(face[0], 7);
}

TEST(Exports, AlertsAreMessageBoxesExceptForTheFileImport) {
    // Without a hook, an alert is a platform message box (which beeps in the
    // headless backend); the non-interactive import writes warnings to stderr
    // instead and leaves its failure to the caller.
    const int before = HeadlessBeepCount();
    MeshportAlert(TMeshportAlert::Warning, "text", "caption");
    EXPECT_GT(HeadlessBeepCount(), before);

    const int afterBox = HeadlessBeepCount();
    testing::internal::CaptureStderr();
    EXPECT_EQ(Get3DSFigureFromFile("/nonexistent/dir/model.3ds", 1.0f, 0), MESHPORT_ERROR_OPEN);
    const std::string err = testing::internal::GetCapturedStderr();
    // Nothing on stderr and, below, no further beep: the caller learns of the failure from the
    // result and Get3DSImportFailure.
    EXPECT_EQ(err, "");
    EXPECT_NE(std::string(Get3DSImportFailure()).find("model.3ds"), std::string::npos);
    EXPECT_EQ(HeadlessBeepCount(), afterBox);
}
