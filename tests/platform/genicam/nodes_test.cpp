// The node kinds as a client sees them: lookup and typed views, values, ranges, access modes and
// enumerations.
#include <cmath>
#include <limits>
#include <string>

#include "tests/platform/genicam/cameranodemap.h"

namespace genapitest {
namespace {

using GenICam::AccessException;
using GenICam::InvalidArgumentException;
using GenICam::LogicalErrorException;
using GenICam::OutOfRangeException;

// Node() gives the bare node, or null for an unknown name, and a typed pointer built from it is
// empty when the node is of another kind. Neither case throws by itself; the exception comes when
// an empty pointer is dereferenced.
TEST_F(CameraNodeMap, LookupGivesTypedViewsOrNull) {
    CIntegerPtr width = Node("Width");
    ASSERT_TRUE(width.IsValid());
    EXPECT_EQ(width->GetNode(), Node("Width"));
    EXPECT_FALSE(CFloatPtr(Node("Width")).IsValid());
    EXPECT_TRUE(CEnumerationPtr(CNodePtr(Node("PixelFormat"))).IsValid());

    EXPECT_EQ(Node("NoSuchFeature"), nullptr);
    CIntegerPtr missing = Node("NoSuchFeature");
    EXPECT_FALSE(missing.IsValid());
    // The access helpers take an empty pointer or a null node and answer false, so a client can
    // ask about an optional feature without a null check first.
    EXPECT_FALSE(IsReadable(missing));
    EXPECT_FALSE(IsImplemented(static_cast<INode*>(nullptr)));
    try {
        missing->GetValue();
        FAIL() << "an empty pointer was dereferenced";
    } catch (const LogicalErrorException& e) {
        EXPECT_STREQ(e.GetDescription(), "NULL pointer dereferenced");
    }
    EXPECT_THROW(*CCommandPtr(Node("Width")), LogicalErrorException);
}

// With verification on, a value must lie within the range and on the increment; with it off, the
// value is stored as given. A refused write must leave the old value in place.
TEST_F(CameraNodeMap, IntegerWritesCheckRangeAndIncrementUnderVerify) {
    struct Case {
        const char* node;
        int64_t value;
        bool verify;
        bool accepted;
    };
    // Width takes 16 and 1920 but neither 12 nor 1924, just outside, and 642 is inside the range
    // yet off the increment. OffsetY refuses 0, so its minimum is not zero.
    const Case cases[] = {
        {"Width", 16, true, true},    {"Width", 1920, true, true}, {"Width", 12, true, false},
        {"Width", 1924, true, false}, {"Width", 642, true, false}, {"Width", 642, false, true},
        {"Width", 4000, false, true}, {"OffsetY", 7, true, true},  {"OffsetY", 100, true, true},
        {"OffsetY", 3, true, false},  {"OffsetY", 0, true, false}, {"GainRaw", -1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.node) + " := " + std::to_string(c.value) + (c.verify ? "" : " unverified"));
        CIntegerPtr feature = Node(c.node);
        // The cases share one map, so each starts from what the last accepted write left: 12 is
        // refused while Width holds 1920, and 1920 must still be there afterwards.
        const int64_t before = feature->GetValue();
        if (c.accepted) {
            feature->SetValue(c.value, c.verify);
            EXPECT_EQ(feature->GetValue(), c.value);
        } else {
            EXPECT_THROW(feature->SetValue(c.value, c.verify), OutOfRangeException);
            EXPECT_EQ(feature->GetValue(), before);
        }
    }
}

TEST_F(CameraNodeMap, VerifiedReadRefusesAValueOutsideTheRange) {
    // The order matters: 1000 has to be written while the wider range still holds, because a write
    // verifies by default and would be refused once the maximum is 800.
    Integer("Width")->SetValue(1000);
    map.SetIntegerRange("Width", 16, 800, 4);
    EXPECT_EQ(Integer("Width")->GetValue(), 1000);
    EXPECT_THROW(Integer("Width")->GetValue(true), OutOfRangeException);
    EXPECT_EQ(Integer("Width")->GetMax(), 800);

    // Set from the owner's side, 5.0 gets past the client's range check although the minimum is
    // 35.
    map.SetFloat("ExposureTimeAbs", 5.0);
    EXPECT_DOUBLE_EQ(Floating("ExposureTimeAbs")->GetValue(), 5.0);
    EXPECT_THROW(Floating("ExposureTimeAbs")->GetValue(true), OutOfRangeException);
}

TEST_F(CameraNodeMap, FloatRangeAndText) {
    CFloatPtr exposure = Node("ExposureTimeAbs");
    EXPECT_DOUBLE_EQ(exposure->GetMin(), 35.0);
    EXPECT_DOUBLE_EQ(exposure->GetMax(), 1000000.0);
    EXPECT_EQ(exposure->GetUnit(), "us");
    exposure->SetValue(15625.0);
    EXPECT_EQ(exposure->ToString(), "15625");
    EXPECT_THROW(exposure->SetValue(34.5), OutOfRangeException);
    EXPECT_THROW(exposure->SetValue(1000000.5), OutOfRangeException);
    // Not a number is in no range, not even unverified.
    EXPECT_THROW(exposure->SetValue(std::numeric_limits<double>::quiet_NaN(), false), OutOfRangeException);
    exposure->FromString("0.1e3");
    EXPECT_DOUBLE_EQ(exposure->GetValue(), 100.0);
    // The whole text has to be a number: a trailing unit is refused, not cut off, even though
    // GetUnit gives that same unit.
    EXPECT_THROW(exposure->FromString("100us"), InvalidArgumentException);
    EXPECT_DOUBLE_EQ(exposure->GetValue(), 100.0);
}

TEST_F(CameraNodeMap, ValuesAsText) {
    CBooleanPtr enable = Node("AcquisitionFrameRateEnable");
    struct Case {
        const char* text;
        bool value;
    };
    for (const Case c : {Case{"1", true}, Case{"0", false}, Case{"true", true}, Case{"false", false}}) {
        enable->FromString(c.text);
        EXPECT_EQ(enable->GetValue(), c.value) << c.text;
    }
    // The last case wrote false. The text form is the digit, even after a write by word.
    EXPECT_EQ(enable->ToString(), "0");
    EXPECT_THROW(enable->FromString("yes"), InvalidArgumentException);

    CIntegerPtr height = Node("Height");
    height->FromString("1200");
    EXPECT_EQ(height->ToString(), "1200");
    EXPECT_THROW(height->FromString("12x"), InvalidArgumentException);
    // Parsing and range checking fail with different exceptions: 12x is no number, while 1201 is
    // one that Height does not accept.
    EXPECT_THROW(height->FromString("1201"), OutOfRangeException);
    EXPECT_EQ(Enumeration("PixelFormat")->ToString(), "RGB8Packed");
}

TEST_F(CameraNodeMap, AccessModeDecidesWhatAClientMayDo) {
    struct Case {
        EAccessMode mode;
        bool read, write, available;
    };
    // WO tells the helpers apart: the node is available and writable but not readable. NI and NA
    // give the same answers except for IsImplemented.
    const Case cases[] = {
        {NI, false, false, false}, {NA, false, false, false}, {WO, false, true, true},
        {RO, true, false, true},   {RW, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("access mode " + std::to_string(c.mode));
        map.SetAccessMode("GainRaw", c.mode);
        map.SetAccessMode("AcquisitionFrameRateEnable", c.mode);
        CIntegerPtr gain = Node("GainRaw");
        CBooleanPtr enable = Node("AcquisitionFrameRateEnable");
        EXPECT_EQ(gain->GetAccessMode(), c.mode);
        EXPECT_EQ(IsReadable(gain), c.read);
        EXPECT_EQ(IsWritable(gain), c.write);
        EXPECT_EQ(IsAvailable(gain), c.available);
        EXPECT_EQ(IsImplemented(gain), c.mode != NI);
        if (c.read) {
            EXPECT_NO_THROW(gain->GetValue());
            EXPECT_NO_THROW(enable->GetValue());
        } else {
            EXPECT_THROW(gain->GetValue(), AccessException);
            EXPECT_THROW(gain->ToString(), AccessException);
            EXPECT_THROW(enable->GetValue(), AccessException);
        }
        if (c.write) {
            EXPECT_NO_THROW(gain->SetValue(10));
            EXPECT_NO_THROW(enable->SetValue(true));
        } else {
            EXPECT_THROW(gain->SetValue(10), AccessException);
            // Turning verification off skips the range check but not the access check.
            EXPECT_THROW(gain->SetValue(10, false), AccessException);
            EXPECT_THROW(enable->SetValue(true), AccessException);
        }
        // The range depends on availability, not on readability, so a write-only node still gives
        // its maximum.
        if (c.available)
            EXPECT_EQ(gain->GetMax(), 500);
        else
            EXPECT_THROW(gain->GetMax(), AccessException);
    }
    EXPECT_THROW(Integer("PayloadSize")->SetValue(1), AccessException);
}

TEST_F(CameraNodeMap, ImposedAccessModeCombinesWithTheOwners) {
    struct Case {
        EAccessMode owner, imposed, effective;
    };
    // The result allows only what both sides allow. RO with WO leaves nothing, hence NA, and NI on
    // either side wins; an imposed RW takes nothing away.
    const Case cases[] = {
        {RW, NI, NI}, {RW, RO, RO}, {RW, WO, WO}, {RO, WO, NA}, {WO, RO, NA},
        {RO, RW, RO}, {NA, RW, NA}, {NI, RO, NI}, {RO, NA, NA},
    };
    for (const Case& c : cases) {
        map.SetAccessMode("Height", c.owner);
        // Each imposition replaces the one before: after NI in the first row, RO in the second
        // yields RO, which it could not if they added up.
        Node("Height")->ImposeAccessMode(c.imposed);
        EXPECT_EQ(Node("Height")->GetAccessMode(), c.effective) << "owner " << c.owner << " imposed " << c.imposed;
    }
    // Imposing RW lifts an earlier imposition; the owner's later change still counts.
    Node("Height")->ImposeAccessMode(NI);
    Node("Height")->ImposeAccessMode(RW);
    map.SetAccessMode("Height", RW);
    EXPECT_EQ(Node("Height")->GetAccessMode(), RW);
    Node("Height")->ImposeAccessMode(RO);
    EXPECT_THROW(Integer("Height")->SetValue(100), AccessException);
}

TEST_F(CameraNodeMap, EnumerationByNameAndInteger) {
    CEnumerationPtr format = Node("PixelFormat");
    EXPECT_EQ(format->GetIntValue(), kRGB8Packed);

    NodeList_t entries;
    format->GetEntries(entries);
    // Guards the indexing below. GetEntries lists all four entries, the unavailable YUV422Packed
    // among them, while GetSymbolics leaves that one out.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(CEnumEntryPtr(entries[3])->GetSymbolic(), "YUV422Packed");
    EXPECT_EQ(entries[0], Node("EnumEntry_PixelFormat_Mono8"));
    EXPECT_FALSE(entries[0]->IsFeature());
    EXPECT_TRUE(Node("PixelFormat")->IsFeature());

    StringList_t symbolics;
    format->GetSymbolics(symbolics);
    EXPECT_EQ(symbolics, (StringList_t{"Mono8", "BayerRG8", "RGB8Packed"}));

    CEnumEntryPtr bayer = format->GetEntryByName("BayerRG8");
    ASSERT_TRUE(bayer.IsValid());
    EXPECT_EQ(bayer->GetValue(), kBayerRG8);
    EXPECT_EQ(bayer->ToString(), "BayerRG8");
    EXPECT_EQ(format->GetEntryByName("Mono16"), nullptr);
    EXPECT_EQ(format->GetEntry(kMono8)->GetSymbolic(), "Mono8");
    EXPECT_EQ(format->GetEntry(42), nullptr);

    format->FromString("BayerRG8");
    EXPECT_EQ(format->GetIntValue(), kBayerRG8);
    // The current entry is the same object that the lookup by name returned, not a copy.
    EXPECT_EQ(format->GetCurrentEntry(), bayer.get());
    format->SetIntValue(kMono8);
    EXPECT_EQ(format->ToString(), "Mono8");

    // Mono16 and 42 match no entry, which is an invalid argument; YUV422Packed is a real entry
    // that is not available, which is an access error. Writing by text and writing by integer keep
    // the same distinction.
    EXPECT_THROW(format->FromString("Mono16"), InvalidArgumentException);
    EXPECT_THROW(format->SetIntValue(42), InvalidArgumentException);
    EXPECT_THROW(format->FromString("YUV422Packed"), AccessException);
    EXPECT_THROW(format->SetIntValue(kYUV422Packed), AccessException);
    EXPECT_THROW(bayer->FromString("Mono8"), LogicalErrorException);
    EXPECT_EQ(format->ToString(), "Mono8");
}

// A client hides the entries it cannot use, the current one among them, and moves to a usable one.
TEST_F(CameraNodeMap, HiddenEntriesAreNotAvailable) {
    CEnumerationPtr format = Node("PixelFormat");
    CEnumEntryPtr current = format->GetCurrentEntry();
    // RGB8Packed is current at this point. Hiding it changes which entries may be chosen, but not
    // the stored value, so plain reads still name it and only verified reads refuse.
    current->GetNode()->ImposeAccessMode(NI);

    EXPECT_EQ(current->GetAccessMode(), NI);
    EXPECT_EQ(format->ToString(), "RGB8Packed");
    EXPECT_EQ(format->GetIntValue(), kRGB8Packed);
    EXPECT_THROW(format->ToString(true), OutOfRangeException);
    EXPECT_THROW(format->GetIntValue(true), OutOfRangeException);
    StringList_t symbolics;
    format->GetSymbolics(symbolics);
    EXPECT_EQ(symbolics, (StringList_t{"Mono8", "BayerRG8"}));
    NodeList_t entries;
    format->GetEntries(entries);
    EXPECT_EQ(entries.size(), 4u);

    // Leaving a hidden entry works, since the write checks the new entry and not the old one;
    // going back to it does not.
    format->FromString("BayerRG8", true);
    EXPECT_EQ(format->ToString(true), "BayerRG8");
    EXPECT_THROW(format->FromString("RGB8Packed"), AccessException);
}

TEST_F(CameraNodeMap, CommandsAreExecutedNotWritten) {
    CCommandPtr start = Node("AcquisitionStart");
    EXPECT_FALSE(start->IsDone());
    start->Execute();
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(start->IsDone());
    // A command has no value to show, and writing text is no second way to run it.
    EXPECT_EQ(start->ToString(), "");
    EXPECT_THROW(start->FromString("1"), LogicalErrorException);
    map.SetAccessMode("AcquisitionStart", RO);
    EXPECT_THROW(start->Execute(), AccessException);
    EXPECT_EQ(starts, 1);
}

}  // namespace
}  // namespace genapitest
