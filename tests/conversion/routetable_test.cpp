// The route table against its golden copy, so that a change of route shows in a review's diff.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "conversion/primitives.h"
#include "conversion/routetable.h"

namespace {

TEST(RouteTable, MatchesTheGoldenCopy) {
    std::ifstream file(QUORIN_ROUTE_TABLE, std::ios::binary);
    ASSERT_TRUE(file) << "cannot read " << QUORIN_ROUTE_TABLE;
    std::ostringstream golden;
    golden << file.rdbuf();
    const std::string table = routes::RouteTable();
    EXPECT_EQ(table, golden.str()) << "the routes changed; if on purpose, renew the golden copy with\n"
                                      "  conversion_routes > tests/conversion/routes.txt";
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
