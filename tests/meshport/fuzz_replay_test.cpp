// Replays the fuzzers' seeds and every saved finding through the same entry
// points the fuzz targets use, so a fixed crash stays fixed in every build.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/fuzz/fuzz_entries.h"
#include "tests/meshport/meshport_test_support.h"

namespace fs = std::filesystem;

namespace {

int ReplayFolder(const fs::path& folder, void (*entry)(const std::uint8_t*, std::size_t)) {
    int files = 0;
    if (!fs::is_directory(folder)) return 0;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        SCOPED_TRACE(e.path().string());
        const TBytes bytes = ReadFileBytes(e.path().string());
        entry(bytes.data(), bytes.size());
        ++files;
    }
    return files;
}

} // namespace

TEST(FuzzReplay, SeedsAndFindings) {
    TMessageCapture quiet;
    const fs::path models = TestData("models");
    // Every model goes through both readers: a wrong guess of the format is input too.
    EXPECT_GE(ReplayFolder(models, FuzzRead3DS), 8);
    EXPECT_GE(ReplayFolder(models, FuzzReadVRML), 8);
    ReplayFolder(fs::path(VT_FUZZ_CORPUS_DIR) / "3ds", FuzzRead3DS);
    ReplayFolder(fs::path(VT_FUZZ_CORPUS_DIR) / "vrml", FuzzReadVRML);
}
