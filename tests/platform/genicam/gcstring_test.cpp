#include <gtest/gtest.h>

#include <string>

#include "platform/genicam/gcbase.h"

namespace {

using GenICam::gcstring;

TEST(Gcstring, BuildsComparesAndJoins) {
    EXPECT_TRUE(gcstring(nullptr).empty());
    EXPECT_EQ(gcstring(3, 'x'), "xxx");
    EXPECT_EQ(gcstring("Mono8x", 5), gcstring("Mono8"));
    EXPECT_EQ(gcstring(std::string("a\0b", 3)).size(), 3u);
    EXPECT_NE(gcstring(std::string("a\0b", 3)), "a");

    gcstring name = "EnumEntry_";
    name += gcstring("PixelFormat");
    name += '_';
    name += "Mono8";
    EXPECT_EQ(name, "EnumEntry_PixelFormat_Mono8");
    EXPECT_EQ("Pixel" + gcstring("Format") + "!", gcstring("PixelFormat!"));
    EXPECT_STREQ(static_cast<const char*>(name), name.c_str());
    EXPECT_EQ(name.str(), "EnumEntry_PixelFormat_Mono8");
    EXPECT_EQ(name.find('_'), 9u);
    EXPECT_EQ(name.find("Mono"), 22u);
    EXPECT_EQ(name.find("Mono16"), size_t(-1));

    EXPECT_TRUE(gcstring("BayerGR8") < gcstring("BayerRG8"));
    EXPECT_LT(gcstring("a").compare("b"), 0);
    EXPECT_TRUE("Mono8" == gcstring("Mono8"));
    EXPECT_TRUE("Mono8" != gcstring("Mono16"));

    gcstring moved = std::move(name);
    EXPECT_EQ(moved.length(), 27u);
    gcstring copy;
    copy = moved;
    copy = static_cast<const char*>(nullptr);
    EXPECT_TRUE(copy.empty());
}

TEST(GenicamException, CarriesDescriptionAndSource) {
    try {
        GENICAM_THROW(TimeoutException, "no frame after %d ms", 50);
    } catch (const GenICam::GenericException& e) {
        EXPECT_STREQ(e.GetDescription(), "no frame after 50 ms");
        EXPECT_NE(std::string(e.GetSourceFileName()).find("gcstring_test.cpp"), std::string::npos);
        EXPECT_GT(e.GetSourceLine(), 0u);
        EXPECT_EQ(std::string(e.what()).rfind("no frame after 50 ms (file '", 0), 0u) << e.what();
    }
    const GenICam::LogicalErrorException bare("NULL pointer dereferenced");
    EXPECT_STREQ(bare.what(), "NULL pointer dereferenced");
    EXPECT_STREQ(bare.GetSourceFileName(), "");
}

}  // namespace
