// Replays the saved corpora of the fuzz targets for the plug-in's and the
// program's other outside inputs (bitmaps, presets, settings files, property
// lists, command lines) through the targets' own entry points, so a fixed
// finding stays fixed in every build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/fuzz/fuzz_inputs.h"

namespace fs = std::filesystem;

namespace {

int ReplayFolder(const fs::path& folder, void (*entry)(const std::uint8_t*, std::size_t)) {
    int files = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        SCOPED_TRACE(e.path().string());
        std::ifstream in(e.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        entry(bytes.data(), bytes.size());
        ++files;
    }
    return files;
}

} // namespace

TEST(FuzzReplay, EveryTargetsCorpus) {
    const struct {
        const char* Target;
        void (*Entry)(const std::uint8_t*, std::size_t);
    } targets[] = {
        {"bitmap", FuzzDecodeGradient},        {"preset", FuzzLoadPreset},
        {"settings", FuzzLoadSettingsAndRender}, {"proplist", FuzzDecodePropertyList},
        {"cli", FuzzParseCommandLine},
    };
    for (const auto& t : targets) {
        SCOPED_TRACE(t.Target);
        EXPECT_GE(ReplayFolder(fs::path(VT_FUZZ_CORPUS_DIR) / t.Target, t.Entry), 3);
    }
}
