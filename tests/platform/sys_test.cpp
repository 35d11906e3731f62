/*
 * Exercises the platform's memory and system helpers through their visible effects: returned
 * addresses, live-block counts, page mappings and files written by helper scripts. The page tests
 * follow a block from allocation through release, and check when a reuse scope holds on to it and
 * when it is unmapped. The spare-block test follows ownership of malloc blocks between the caller
 * and the store. Allocation failures, spare blocks and environment variables are process-wide or
 * outlast a call, so the tests reset them around their checks.
 */
#include "platform/host/spare_blocks.h"
#include "platform/sys/page_alloc.h"
#include "platform/sys/system.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {
/// Whether the page holding `p` is still mapped.
bool Mapped(const void* p) {
    // mincore wants a page-aligned start, so the address is rounded down: with 4096-byte pages,
    // 10000 becomes 8192. It fails with ENOMEM for an unmapped page; another error counts as
    // mapped. The memory itself is not touched, so a freed address may be passed.
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    unsigned char state = 0;
    void* start = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(p) / page * page);
    return mincore(start, 1, &state) == 0 || errno != ENOMEM;
}
} // namespace

TEST(PageAlloc, ZeroFilledAlignedAndReleased) {
    // Counts are compared with this starting value, since other code in the process may hold
    // blocks already.
    long live = PageAllocLiveBlocks();
    auto* p = static_cast<unsigned char*>(PageAlloc(100000));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 64, 0u);
    // Samples 101 bytes from 0 to 99700; the odd stride lands on different offsets within the
    // pages.
    for (int i = 0; i < 100000; i += 997)
        EXPECT_EQ(p[i], 0);
    EXPECT_EQ(PageAllocLiveBlocks(), live + 1);
    PageFree(p);
    EXPECT_EQ(PageAllocLiveBlocks(), live);
    EXPECT_EQ(PageAlloc(0), nullptr);
    PageFree(nullptr);
}

TEST(PageAlloc, InjectedFailureAfterBudget) {
    // A budget of one lets the allocation for a succeed and makes the one for b fail. The failed
    // buffer must report size 0, not the 10 it was asked for. The setting stays in force until it
    // is reset, so c needs the reset first.
    PageAllocFailAfter(1);
    TPageBuffer<int> a(10), b(10);
    EXPECT_TRUE(a);
    EXPECT_FALSE(b);
    EXPECT_EQ(b.size(), 0u);
    PageAllocResetFailure();
    TPageBuffer<int> c(10);
    EXPECT_TRUE(c);
}

TEST(PageReuseScope, HandsFreedBlocksOnZeroedAndReleasesThemAtTheEnd) {
    constexpr std::size_t kBlock = std::size_t{3} << 20;
    const long live = PageAllocLiveBlocks();
    void* kept = nullptr;
    {
        const TPageReuseScope scope;
        auto* a = static_cast<unsigned char*>(PageAlloc(kBlock));
        ASSERT_NE(a, nullptr);
        // Dirties the block so that the zero check after its reuse proves it was cleared, rather
        // than still fresh from the system.
        std::memset(a, 0xAB, kBlock);
        PageFree(a);
        // A block kept for reuse no longer counts as live, although its pages stay mapped.
        EXPECT_EQ(PageAllocLiveBlocks(), live);
        EXPECT_TRUE(Mapped(a)); // kept, not unmapped

        // A slightly smaller request takes it, zeroed as PageAlloc promises.
        auto* b = static_cast<unsigned char*>(PageAlloc(kBlock - 4096));
        ASSERT_EQ(b, a);
        EXPECT_TRUE(std::all_of(b, b + kBlock - 4096, [](unsigned char v) { return v == 0; }));
        EXPECT_EQ(PageAllocLiveBlocks(), live + 1);
        std::memset(b, 0xCD, kBlock - 4096);
        PageFree(b);

        // A request for well under half of it is not served from it; the block stays kept.
        void* small = PageAlloc(kBlock / 4);
        EXPECT_NE(small, static_cast<void*>(a));
        PageFree(small);

        // A block for overwriting takes it as it is.
        void* c = PageAllocForOverwrite(kBlock);
        EXPECT_EQ(c, static_cast<void*>(a));

        // The failure budget still counts, kept block or not.
        PageFree(c);
        // With a budget of 0 the next request must fail even though a kept block of the right size
        // is at hand.
        PageAllocFailAfter(0);
        EXPECT_EQ(PageAlloc(kBlock), nullptr);
        PageAllocResetFailure();
        // Carries the address out of the block for the check after the scope ends; it is only
        // looked up, not dereferenced.
        kept = a;
    }
    EXPECT_FALSE(Mapped(kept)); // everything kept went back with the scope
    EXPECT_EQ(PageAllocLiveBlocks(), live);
}

TEST(PageReuseScope, BlocksFreedOnOtherThreadsGoBackNestedScopesHandTheirsOut) {
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    void* kept = nullptr;
    {
        const TPageReuseScope outer;
        void* a = PageAlloc(kBlock);
        ASSERT_NE(a, nullptr);
        // The scope serves the thread that opened it, so a free on another thread unmaps the
        // block. The join makes sure the free is done before the check.
        std::thread([&] { PageFree(a); }).join();
        EXPECT_FALSE(Mapped(a));

        void* b = PageAlloc(kBlock);
        ASSERT_NE(b, nullptr);
        {
            const TPageReuseScope inner; // its blocks go to the enclosing scope when it ends
            // The innermost scope takes the block, although it was allocated under the outer one.
            PageFree(b);
        }
        EXPECT_TRUE(Mapped(b));
        EXPECT_EQ(PageAlloc(kBlock), b); // and serve the enclosing scope's requests
        PageFree(b);
        kept = b;
    }
    EXPECT_FALSE(Mapped(kept));
}

TEST(PageReuseScope, KeepsNoMoreThanItsBudget) {
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    // The budget is 2.5 MiB: two 1 MiB blocks fit, and a third would bring the total to 3 MiB.
    const TPageReuseScope scope(kBlock * 5 / 2); // room for two blocks, not three
    void* blocks[3];
    // All three are allocated before the first is freed; otherwise a later request would be handed
    // the block just kept and there would be fewer than three.
    for (void*& block : blocks) {
        block = PageAlloc(kBlock);
        ASSERT_NE(block, nullptr);
    }
    for (void* block : blocks)
        PageFree(block);
    EXPECT_TRUE(Mapped(blocks[0]));
    EXPECT_TRUE(Mapped(blocks[1]));
    EXPECT_FALSE(Mapped(blocks[2])); // over the budget: back to the system
}

TEST(System, DirectoryOfAndModulePath) {
    // Covers the plain case, a name without a slash, which gives the current directory, and a file
    // in the root, whose slash must survive.
    EXPECT_EQ(DirectoryOf("/a/b/c.so"), "/a/b");
    EXPECT_EQ(DirectoryOf("c.so"), ".");
    EXPECT_EQ(DirectoryOf("/c.so"), "/");
    // An address inside a module identifies its file. Searching for the name as a substring leaves
    // the folder open.
    EXPECT_NE(ModulePathOf(reinterpret_cast<const void*>(&PageAlloc)).find("libvitrelleplatform.so"),
              std::string::npos);
    int load = MemoryLoadPercent();
    EXPECT_GE(load, 0);
    EXPECT_LE(load, 100);
}

TEST(SpareBlocks, KeepsLargeBlocksForRequestsOfAboutTheirSize) {
    // Empties the store first, because blocks left by earlier code would take the room that a and
    // b need.
    spare_blocks::Release();
    const std::size_t frame = std::size_t{8} << 20;
    void* a = std::malloc(frame);
    void* b = std::malloc(frame);
    void* c = std::malloc(frame);
    void* small = std::malloc(4096);
    ASSERT_TRUE(a && b && c && small);
    // The result tells who owns the block afterwards: on true the store has it, on false it is
    // still the caller's to free.
    EXPECT_FALSE(spare_blocks::Keep(small)); // left to the heap
    std::free(small);
    EXPECT_TRUE(spare_blocks::Keep(a));
    EXPECT_TRUE(spare_blocks::Keep(b));
    EXPECT_FALSE(spare_blocks::Keep(c)); // no room: the caller frees it
    std::free(c);
    // A much smaller or a larger request does not take a kept block.
    EXPECT_EQ(spare_blocks::Take(frame / 2), nullptr);
    EXPECT_EQ(spare_blocks::Take(frame * 2), nullptr);
    EXPECT_EQ(spare_blocks::Take(1000), nullptr);
    // Each kept block goes out once.
    void* first = spare_blocks::Take(frame);
    // A request 100 bytes short of the block's size still gets it. Either order of a and b is
    // accepted, so the test does not fix which one goes out first.
    void* second = spare_blocks::Take(frame - 100);
    EXPECT_TRUE((first == a && second == b) || (first == b && second == a));
    EXPECT_EQ(spare_blocks::Take(frame), nullptr);
    EXPECT_TRUE(spare_blocks::Keep(first));
    spare_blocks::Release(); // frees it: LeakSanitizer would report a lost block
    EXPECT_EQ(spare_blocks::Take(frame), nullptr);
    std::free(second);
}

TEST(ShellOpen, FallsBackThroughTheOpenersAndSaysWhenNoneWorked) {
    char pattern[] = "/tmp/vitrelle-openers-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    // Writes a small executable shell script; the chmod is needed because fopen creates files
    // without execute permission. A failed assertion in here leaves only the lambda, not the test.
    const auto script = [&](const std::string& name, const std::string& body) {
        const std::string path = folder + "/" + name;
        FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "#!/bin/sh\n%s\n", body.c_str());
        std::fclose(f);
        chmod(path.c_str(), 0755);
    };
    const std::string saidFile = folder + "/said";
    script("xdg-open", "exit 3");      // no handler for the type
    script("x-www-browser", "exit 1"); // broken
    // The quotes around $1 keep a path with spaces in one piece. echo is built into the shell, so
    // it works with PATH cut down to this folder.
    script("mybrowser", "echo \"$1\" > " + saidFile);
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    // Only the fake openers can be found by name from here on, so no real browser starts. The
    // scripts still run because they name /bin/sh by its full path.
    setenv("PATH", folder.c_str(), 1);
    const struct {
        const char* Browser; ///< null: unset
        bool Opens;
    } cases[] = {{"missing:mybrowser", true}, {"missing", false}, {nullptr, false}};
    // In the first case the missing entry must be passed over for the second one in the BROWSER
    // list. In the other two, every opener is absent or exits with an error, so the call must
    // report failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Browser ? c.Browser : "(no BROWSER)");
        // Without this, the file from an earlier case would look like a success of the present
        // one.
        std::remove(saidFile.c_str());
        if (c.Browser) setenv("BROWSER", c.Browser, 1);
        else unsetenv("BROWSER");
        EXPECT_EQ(ShellOpen("/some/guide with spaces.html"), c.Opens);
        // Read straight after the call, so the test relies on the opener having finished when
        // ShellOpen returns.
        FILE* said = std::fopen(saidFile.c_str(), "r");
        EXPECT_EQ(said != nullptr, c.Opens);
        if (said) {
            char line[128] = {};
            EXPECT_NE(std::fgets(line, sizeof line, said), nullptr);
            EXPECT_STREQ(line, "/some/guide with spaces.html\n");
            std::fclose(said);
        }
    }
    setenv("PATH", savedPath.c_str(), 1);
    unsetenv("BROWSER");
    for (const char* name : {"xdg-open", "x-www-browser", "mybrowser", "said"}) std::remove((folder + "/" + name).c_str());
    // rmdir removes only an empty folder, so the files have to go first.
    rmdir(folder.c_str());
}
