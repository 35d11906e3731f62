// The trees' row table against the catalogue: every parameter sits once in the
// tree, under the groups the catalogue names for it, in their nesting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "params/catalogue.h"
#include "ui/dialog/setup_row_table.h"

TEST(SetupRowTable, GroupsOfEveryParameterMatchTheCatalogue) {
    const auto rows = SetupRowTable();
    std::vector<int> seen(kParamCount, 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TSetupRowDef& row = rows[i];
        SCOPED_TRACE("row " + std::to_string(i));
        ASSERT_GE(row.Parent, 0);
        if (row.Parent != 0) {
            ASSERT_LT(std::size_t(row.Parent), i) << "a parent comes before its rows";
            ASSERT_NE(rows[std::size_t(row.Parent)].GroupName, nullptr) << "a parent is a group";
        }
        if (row.GroupName) continue;
        ASSERT_GE(row.Tag, 0);
        ASSERT_LT(row.Tag, kParamCount);
        ++seen[std::size_t(row.Tag)];
        std::string path;
        for (int p = row.Parent; p != 0; p = rows[std::size_t(p)].Parent)
            path = rows[std::size_t(p)].GroupName + (path.empty() ? "" : kGroupSeparator + path);
        EXPECT_EQ(path, ParamInfo(row.Tag).Group) << ParamInfo(row.Tag).Name;
    }
    for (int index = 0; index < kParamCount; ++index) EXPECT_EQ(seen[std::size_t(index)], 1) << ParamInfo(index).Name;
}
