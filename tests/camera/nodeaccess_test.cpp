// The node access helpers on a node map of every node kind.
#include <gtest/gtest.h>

#include <functional>

#include "camera/nodeaccess.h"
#include "platform/genicam/nodemapbuilder.h"
#include "platform/velto/veltotest.h"
#include "platform/velto/vtlog.h"

namespace {

class NodeAccessTest : public ::testing::Test {
protected:
    // Builds one node map with integer, float, boolean, enumeration and command nodes, plus nodes
    // whose access mode forbids reading. The map is fetched after the last node was added.
    NodeAccessTest() : m_builder("NodeAccessTest") {
        // Valid widths are 16 plus multiples of 8: 800 is 16 + 98 x 8, whereas 641 falls between
        // 640 and 648.
        m_builder.AddInteger({.name = "Width", .value = 640, .min = 16, .max = 1920, .inc = 8});
        m_builder.AddInteger({.name = "Hidden", .accessMode = GenApi::NI});
        // Unlike Hidden, which counts as not implemented, this node exists and fails only when it
        // is read. The helpers return E_NOTIMPL for both but log only this one.
        m_builder.AddInteger({.name = "Secret", .accessMode = GenApi::WO});
        m_builder.AddFloat({.name = "Rate", .value = 30.0, .min = 1.0, .max = 100.0});
        m_builder.AddBoolean({.name = "Flag", .value = true});
        // Gone and Never are unusable from the start. Masked is usable until a test hides it,
        // which covers entries taken away later.
        m_builder.AddEnumeration(
            {.name = "Mode",
             .entries = {{"Off", 0}, {"Gone", 1, GenApi::NA}, {"On", 2}, {"Never", 3, GenApi::NI}, {"Masked", 4}},
             .value = "On"});
        // The command counts its runs in the fixture, so it may be executed only while the fixture
        // lives.
        m_builder.AddCommand({.name = "Go", .execute = [this] { ++m_executed; }});
        m_nodeMap = m_builder.NodeMap();
    }

    // Runs after the constructor, so records written while the map was built are not counted.
    void SetUp() override {
        vtlog::LogEnable(true);
        veltotest::ClearLog();
    }

    // Counts records that match in category, level and beginning of the text. Failed writes are
    // found too, because they are logged with the same wording as failed reads.
    static size_t NodeAccessFailures() {
        size_t count = 0;
        for (const veltotest::LogRecord& record : veltotest::LogRecords())
            count += record.category == "velto.GenICamSource" && record.level == 128 &&
                     record.text.rfind("Failed to get value of node ", 0) == 0;
        return count;
    }

    genapiimpl::CNodeMapBuilder m_builder;
    GenApi::INodeMap* m_nodeMap = nullptr;
    int m_executed = 0;
};

}  // namespace

TEST_F(NodeAccessTest, FailuresBecomeStatusCodes) {
    struct Case {
        const char* what;
        // Takes the node map as an argument, so that the same kind of call can be run with null
        // when withNodeMap is false.
        std::function<HRESULT(GenApi::INodeMap*)> call;
        bool withNodeMap;
        HRESULT expected;
        size_t loggedFailures;
    };
    // Targets shared by the rows below, which capture them by reference. Their values are not
    // checked in this test.
    int64_t integer = 0;
    double real = 0;
    bool flag = false;
    GenICam::gcstring text;
    GenApi::CCommandPtr command;
    // Calls refused before the access, for a missing node, a wrong kind or no node map, log
    // nothing. An access that the node itself refuses gives E_NOTIMPL and one record. E_NOTIMPL
    // alone thus does not tell a missing feature from a refused value. For a wrong kind the plain
    // setter returns E_INVALIDARG, where the getters and the enumeration setter return E_FAIL.
    const Case cases[] = {
        {"missing feature", [&](auto* map) { return GetNodeInteger(map, "Nothing", &integer); }, true, E_NOTIMPL, 0},
        {"not implemented", [&](auto* map) { return GetNodeInteger(map, "Hidden", &integer); }, true, E_NOTIMPL, 0},
        {"getter of another kind", [&](auto* map) { return GetNodeFloat(map, "Width", &real); }, true, E_FAIL, 0},
        {"command of another kind", [&](auto* map) { return GetNodeCommand(map, "Flag", command); }, true, E_FAIL, 0},
        {"enumeration setter of another kind", [&](auto* map) { return SetNodeEnumString(map, "Width", "On"); }, true,
         E_FAIL, 0},
        {"plain setter of another kind", [&](auto* map) { return SetNodeBoolean(map, "Width", true); }, true,
         E_INVALIDARG, 0},
        {"out of range", [&](auto* map) { return SetNodeInteger(map, "Width", 4000); }, true, E_NOTIMPL, 1},
        {"off the increment", [&](auto* map) { return SetNodeInteger(map, "Width", 641); }, true, E_NOTIMPL, 1},
        {"float out of range", [&](auto* map) { return SetNodeFloat(map, "Rate", 500.0); }, true, E_NOTIMPL, 1},
        {"read of a write-only node", [&](auto* map) { return GetNodeInteger(map, "Secret", &integer); }, true,
         E_NOTIMPL, 1},
        {"unavailable entry", [&](auto* map) { return SetNodeEnumString(map, "Mode", "Gone"); }, true, E_NOTIMPL, 1},
        {"plain setter, no node map", [&](auto* map) { return SetNodeInteger(map, "Width", 64); }, false, E_INVALIDARG,
         0},
        {"boolean setter, no node map", [&](auto* map) { return SetNodeBoolean(map, "Flag", true); }, false,
         E_INVALIDARG, 0},
        {"getter, no node map", [&](auto* map) { return GetNodeBoolean(map, "Flag", &flag); }, false, E_INVALIDARG, 0},
        {"enumeration setter, no node map", [&](auto* map) { return SetNodeEnumString(map, "Mode", "On"); }, false,
         E_INVALIDARG, 0},
        {"enumeration getter, no node map", [&](auto* map) { return GetNodeEnumString(map, "Mode", text); }, false,
         E_INVALIDARG, 0},
    };
    for (const Case& c : cases) {
        veltotest::ClearLog();
        EXPECT_EQ(c.call(c.withNodeMap ? m_nodeMap : nullptr), c.expected) << c.what;
        EXPECT_EQ(NodeAccessFailures(), c.loggedFailures) << c.what;
    }
    // Covers the attempts with 4000 and 641 as well as the one with 64, a valid width that failed
    // only for want of a node map.
    EXPECT_EQ(m_builder.GetInteger("Width"), 640) << "refused writes change nothing";
}

TEST_F(NodeAccessTest, ReadsAndWrites) {
    int64_t value = 0, minimum = 0, maximum = 0, increment = 0;
    // The limits and the increment are optional: other calls here pass the value's address alone.
    ASSERT_EQ(GetNodeInteger(m_nodeMap, "Width", &value, &minimum, &maximum, &increment), S_OK);
    EXPECT_EQ(value, 640);
    EXPECT_EQ(minimum, 16);
    EXPECT_EQ(maximum, 1920);
    EXPECT_EQ(increment, 8);
    ASSERT_EQ(SetNodeInteger(m_nodeMap, "Width", 800), S_OK);
    // Read through the builder and not through a helper, so a mistake shared by getter and setter
    // cannot hide.
    EXPECT_EQ(m_builder.GetInteger("Width"), 800);

    int64_t untouched = -5;
    // The node can only be written, so the read fails after the node was found.
    EXPECT_EQ(GetNodeInteger(m_nodeMap, "Secret", &untouched), E_NOTIMPL);
    EXPECT_EQ(untouched, -5) << "out values are written only on success";

    double rate = 0, lowest = 0;
    ASSERT_EQ(GetNodeFloat(m_nodeMap, "Rate", &rate, &lowest), S_OK);
    EXPECT_EQ(rate, 30.0);
    EXPECT_EQ(lowest, 1.0);
    ASSERT_EQ(SetNodeBoolean(m_nodeMap, "Flag", false), S_OK);
    bool flag = true;
    ASSERT_EQ(GetNodeBoolean(m_nodeMap, "Flag", &flag), S_OK);
    EXPECT_FALSE(flag);

    // Written by number and read back by name, then the other way round, so both helpers must
    // agree on the entries: 0 is Off and 2 is On.
    ASSERT_EQ(SetNodeEnumInteger(m_nodeMap, "Mode", 0), S_OK);
    GenICam::gcstring mode;
    ASSERT_EQ(GetNodeEnumString(m_nodeMap, "Mode", mode), S_OK);
    EXPECT_EQ(mode, "Off");
    ASSERT_EQ(SetNodeEnumString(m_nodeMap, "Mode", "On"), S_OK);
    int64_t modeValue = -1;
    ASSERT_EQ(GetNodeEnumInteger(m_nodeMap, "Mode", modeValue), S_OK);
    EXPECT_EQ(modeValue, 2);

    GenApi::CCommandPtr go;
    ASSERT_EQ(GetNodeCommand(m_nodeMap, "Go", go), S_OK);
    // Fetching the command must not run it. The count of exactly 1 comes from this call.
    go->Execute();
    EXPECT_EQ(m_executed, 1);
}

TEST_F(NodeAccessTest, EntryListsHoldTheAvailableEntriesOnly) {
    // Hides an entry after the map was built, as the camera code does with unsupported pixel
    // formats. The lists must follow the current access mode.
    GenApi::CEnumerationPtr(m_nodeMap->GetNode("Mode"))
        ->GetEntryByName("Masked")
        ->GetNode()
        ->ImposeAccessMode(GenApi::NI);
    // Filled beforehand to show that the helper replaces the content and does not append to it.
    std::vector<GenICam::gcstring> names = {"stale"};
    ASSERT_EQ(GetNodeEnumEntryNames(m_nodeMap, "Mode", names), S_OK);
    EXPECT_EQ(names, (std::vector<GenICam::gcstring>{"Off", "On"}));
    std::vector<int64_t> values = {99};
    ASSERT_EQ(GetNodeEnumEntryValues(m_nodeMap, "Mode", values), S_OK);
    // The values 1, 3 and 4 belong to Gone, Never and Masked and are left out. The rest keep the
    // order of the names above.
    EXPECT_EQ(values, (std::vector<int64_t>{0, 2}));
}
