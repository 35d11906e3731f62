// The matrix class of the VRML reader: products of any compatible sizes, and
// the "Memory problem" path when its storage cannot be had.
#include <gtest/gtest.h>

#include "meshport/matric.h"
#include "platform/sys/page_alloc.h"
#include "tests/meshport/meshport_test_support.h"

namespace {

void Fill(Matric& m, std::initializer_list<std::initializer_list<double>> rows) {
    int r = 0;
    for (const auto& row : rows) {
        int c = 0;
        for (double v : row) m.Set(c++, r, v);
        ++r;
    }
}

} // namespace

TEST(Matric, MultiplyFromTheRight) {
    Matric a(3, 2); // 3 columns, 2 rows
    Fill(a, {{1, 2, 3}, {4, 5, 6}});
    Matric b(1, 3);
    Fill(b, {{7}, {8}, {9}});
    a.Multiply(b); // (2 x 3) · (3 x 1)
    ASSERT_EQ(a.Columns(), 1);
    ASSERT_EQ(a.Rows(), 2);
    EXPECT_EQ(a.Get(0, 0), 1 * 7 + 2 * 8 + 3 * 9);
    EXPECT_EQ(a.Get(0, 1), 4 * 7 + 5 * 8 + 6 * 9);

    Matric c(2, 2);
    Fill(c, {{1, 2}, {3, 4}});
    c.Multiply(a); // 2 columns against 2 rows: (2 x 2) · (2 x 1)
    EXPECT_EQ(c.Get(0, 0), 1 * 50.0 + 2 * 122.0);
    Matric wrong(3, 3);
    c.Multiply(wrong); // 1 column against 3 rows: nothing happens
    EXPECT_EQ(c.Columns(), 1);
    EXPECT_EQ(c.Get(0, 0), 294.0);

    Matric copy(1, 1);
    copy.Assign(b);
    EXPECT_EQ(copy.Rows(), 3);
    EXPECT_EQ(copy.Get(0, 2), 9.0);
    EXPECT_EQ(copy.Get(5, 5), 0.0) << "outside the matrix reads 0";
}

TEST(Matric, StorageFailureWarnsOnceAndDisablesIt) {
    TMessageCapture capture;
    PageAllocFailAfter(0);
    Matric m(4, 4);
    PageAllocResetFailure();
    ASSERT_EQ(capture.Entries.size(), 1u);
    EXPECT_EQ(capture.Entries[0].Kind, TMeshportAlert::Warning);
    EXPECT_EQ(capture.Entries[0].Text, "Memory problem");
    EXPECT_EQ(capture.Entries[0].Caption, "Error");
    EXPECT_FALSE(m.Valid());
    m.Set(0, 0, 5);
    EXPECT_EQ(m.Get(0, 0), 0.0);
    Matric other(4, 4);
    m.Multiply(other);
    m.Assign(other);
    EXPECT_FALSE(m.Valid());
    EXPECT_EQ(capture.Entries.size(), 1u);
}
