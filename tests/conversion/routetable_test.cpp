// The route table against its golden copy, so that a change of route shows in a review's diff.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/primitives.h"
#include "conversion/routetable.h"

namespace {

std::vector<std::string> Lines(std::istream&& text) {
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(RouteTable, MatchesTheGoldenCopy) {
    std::ifstream file(QUORIN_ROUTE_TABLE, std::ios::binary);
    ASSERT_TRUE(file) << "cannot read " << QUORIN_ROUTE_TABLE;
    const std::vector<std::string> golden = Lines(std::move(file));
    const std::vector<std::string> table = Lines(std::istringstream(routes::RouteTable()));
    // The first lines that differ, not the whole table.
    int shown = 0;
    for (size_t i = 0; i < std::max(golden.size(), table.size()) && shown < 5; ++i) {
        const std::string was = i < golden.size() ? golden[i] : "(none)";
        const std::string is = i < table.size() ? table[i] : "(none)";
        if (was != is) {
            ADD_FAILURE() << "line " << i + 1 << "\n  golden: " << was << "\n  now:    " << is;
            ++shown;
        }
    }
    if (shown > 0) {
        ADD_FAILURE() << "the routes changed; if on purpose, renew the golden copy with\n"
                         "  conversion_routes > tests/conversion/routes.txt";
    }
}

// The table names what each level holds, whatever level the processor reaches.
TEST(RouteTable, ListsEveryLevelAndLeavesTheDispatchAsItWas) {
    const prim::PrimitiveTable* before = &prim::Active();
    const std::string table = routes::RouteTable();
    EXPECT_EQ(&prim::Active(), before);
    EXPECT_NE(table.find("UYVY>YUY2: SwapPairs[scalar sse3 ssse3 sse4.1 avx2]\n"), std::string::npos) << table;
    EXPECT_NE(table.find("BYRG>RGB32: BayerBandToBgr24["), std::string::npos) << table;
}

}  // namespace
