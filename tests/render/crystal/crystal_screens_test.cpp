// Every crystal type over a real picture in every quality, with and without
// back faces. With VITRELLE_CRYSTAL_SCREENS set, one contact sheet per mode is
// written there (4 × 4 cells, types 7 … 22 row by row).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "params/settings.h"
#include "platform/sys/page_alloc.h"
#include "render/object_renderer.h"
#include "tests/render/crystal/crystal_scene.h"

namespace {
// An octahedron of radius 100 as an imported model keeps it.
struct TModelHandle {
    // Eight-byte words, not bytes, give the settings at the front of the block a suitable
    // alignment.
    std::vector<std::uint64_t> Words;
    // Room for the settings, 6 points of three floats and 8 faces of three indices, 168 bytes
    // after the settings; the + 7 rounds up to whole words. The zero fill clears each setting not
    // assigned below.
    TModelHandle() : Words((kSettingsSize + 6 * 12 + 8 * 12 + 7) / 8, 0) {
        auto* s = Settings();
        s->ModelLoaded = 1;
        s->ModelPointCount = 6;
        s->ModelFaceCount = 8;
        // Points 0 to 5 are +x, -x, +y, -y, +z and -z. The first four faces meet at point 4 and
        // the last four at point 5, so {0, 4, 2} joins +x, +z and +y.
        const float points[18] = {100, 0, 0, -100, 0, 0, 0, 100, 0, 0, -100, 0, 0, 0, 100, 0, 0, -100};
        const std::int32_t faces[24] = {0, 4, 2, 2, 4, 1, 1, 4, 3, 3, 4, 0,
                                        0, 2, 5, 2, 1, 5, 1, 3, 5, 3, 0, 5};
        // Points follow the settings directly and faces follow the points; the counts set above
        // must agree with both arrays.
        auto* bytes = reinterpret_cast<unsigned char*>(Words.data());
        std::memcpy(bytes + kSettingsSize, points, sizeof points);
        std::memcpy(bytes + kSettingsSize + sizeof points, faces, sizeof faces);
    }
    TLensSettings* Settings() { return reinterpret_cast<TLensSettings*>(Words.data()); }
};

// Quality goes straight into QualityMode, and Name becomes part of the sheet's file name.
struct TMode {
    const char* Name;
    int Quality;
    int BackFaces;
};
} // namespace

TEST(CrystalScreens, EveryTypeOverAPicture) {
    const char* folder = std::getenv("VITRELLE_CRYSTAL_SCREENS");
    const TMode modes[] = {{"high_back", 1, 1},   {"high_front", 1, 0},    {"draft_back", 0, 1},
                           {"draft_front", 0, 0}, {"contour_back", -1, 1}, {"contour_front", -1, 0}};
    TModelHandle model;
    // Every picture when the sheets are wanted; one keeps the plain test run short.
    std::vector<std::string> pictures = {"chelsea"};
    if (folder) pictures = {"chelsea", "coffee", "astronaut"};
    for (const auto& picture : pictures)
        for (const auto& mode : modes) {
            TCrystalScene scene(picture + ".png");
            const int w = scene.Width(), h = scene.Height();
            std::vector<std::uint8_t> sheet(std::size_t(4 * w) * (4 * h) * 4, 0);
            // Sixteen types fill the 4 × 4 sheet exactly; a wider range would copy past its end.
            for (int type = 7; type <= 22; ++type) {
                SCOPED_TRACE(testing::Message() << picture << " " << mode.Name << " type " << type);
                // The scene is reused for all types, so each starts from the defaults again. The
                // overrides must come after this call, which would otherwise put back type 10,
                // quality 1 and visible back faces.
                scene.Defaults();
                scene.Tilt();
                scene.State.QualityMode = mode.Quality;
                scene.Object.ObjectType = type;
                scene.Object.ShowBackFaces = mode.BackFaces;
                if (mode.Quality == -1) scene.Object.LensColor = 0xCAC9C8;
                TFrameBuffers frame = scene.Frame();
                // Frame() does not set Settings, so the model block is attached here for each new
                // frame.
                frame.Settings = model.Settings();
                // Counted right before the render, so a page block still held afterwards shows up
                // as a difference.
                const long live = PageAllocLiveBlocks();
                RenderCrystalObject(scene.State, frame, scene.Object);
                EXPECT_EQ(live, PageAllocLiveBlocks());
                // The renderer gets a writable Input; comparing it with Source shows that any
                // change made while drawing was undone.
                EXPECT_EQ(scene.Source.Pixels, scene.Input) << "input restored";
                // Outlines touch far fewer pixels than filled facets.
                EXPECT_GT(scene.ChangedPixels(), w * h / (mode.Quality == -1 ? 400 : 100));
                // Type 14 gives cell 7, which is row 1, column 3: its pixels start at x = 3w, y =
                // h in the sheet.
                const int cell = type - 7;
                for (int y = 0; y < h; ++y)
                    std::memcpy(
                        &sheet[(std::size_t(cell / 4 * h + y) * 4 * w + std::size_t(cell % 4) * w) * 4],
                        &scene.Output[std::size_t(y) * w * 4], std::size_t(w) * 4);
            }
            if (folder) {
                // One sheet row is 4w pixels of 4 bytes, hence the stride of 16 * w. A failed
                // write ends the whole test.
                ASSERT_TRUE(SavePngImage(std::string(folder) + "/" + picture + "_" + mode.Name + ".png",
                                         sheet.data(), 4 * w, 4 * h, 16 * w));
            }
        }
}
