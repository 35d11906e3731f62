#include "platform/sys/page_alloc.h"
#include "platform/sys/system.h"

#include <gtest/gtest.h>

TEST(PageAlloc, ZeroFilledAlignedAndReleased) {
    long live = PageAllocLiveBlocks();
    auto* p = static_cast<unsigned char*>(PageAlloc(100000));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 64, 0u);
    for (int i = 0; i < 100000; i += 997) EXPECT_EQ(p[i], 0);
    EXPECT_EQ(PageAllocLiveBlocks(), live + 1);
    PageFree(p);
    EXPECT_EQ(PageAllocLiveBlocks(), live);
    EXPECT_EQ(PageAlloc(0), nullptr);
    PageFree(nullptr);
}

TEST(PageAlloc, InjectedFailureAfterBudget) {
    PageAllocFailAfter(1);
    TPageBuffer<int> a(10), b(10);
    EXPECT_TRUE(a);
    EXPECT_FALSE(b);
    EXPECT_EQ(b.size(), 0u);
    PageAllocResetFailure();
    TPageBuffer<int> c(10);
    EXPECT_TRUE(c);
}

TEST(System, DirectoryOfAndModulePath) {
    EXPECT_EQ(DirectoryOf("/a/b/c.so"), "/a/b");
    EXPECT_EQ(DirectoryOf("c.so"), ".");
    EXPECT_EQ(DirectoryOf("/c.so"), "/");
    EXPECT_NE(ModulePathOf(reinterpret_cast<const void*>(&PageAlloc)).find("libvitrelleplatform.so"),
              std::string::npos);
    int load = MemoryLoadPercent();
    EXPECT_GE(load, 0);
    EXPECT_LE(load, 100);
}
