// Ownership of format blocks and pUnk references in media types, and what counts as the same
// or a matching type.

#include <windows.h>
#include <strmif.h>
#include <amvideo.h>
#include <uuids.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "platform/dshow/mediatype.h"
#include "platform/dshow/mediatypes.h"

namespace {

// Counts references without ever deleting itself, so it can live on the stack. It has to outlive
// each media type that points to it.
class CountedUnknown : public IUnknown {
public:
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++references); }
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--references); }
    LONG references = 0;
};

// Apart from the width the header is all zeros, so two calls with the same width give
// byte-identical format blocks. The comparisons below depend on that.
CMediaType Rgb24(LONG width = 64) {
    CMediaType type(MEDIATYPE_Video);
    type.SetSubtype(&MEDIASUBTYPE_RGB24);
    type.SetFormatType(&FORMAT_VideoInfo);
    VIDEOINFOHEADER header{};
    header.bmiHeader.biWidth = width;
    EXPECT_TRUE(type.SetFormat(reinterpret_cast<const BYTE*>(&header), sizeof(header)));
    return type;
}

TEST(MediaTypeHelpers, CopiesOwnTheirFormatBlockAndAReferenceOnPUnk) {
    CountedUnknown unknown;
    CMediaType source = Rgb24();
    // Assigning the raw pointer takes no reference, so the next line adds one by hand. `source`
    // gives it back when destroyed, which is why `unknown` is declared first.
    source.pUnk = &unknown;
    unknown.AddRef();

    AM_MEDIA_TYPE copy;
    ASSERT_EQ(S_OK, CopyMediaType(&copy, &source));
    // Equal bytes at different addresses: the block was duplicated, not shared, so each side can
    // free its own.
    EXPECT_NE(source.pbFormat, copy.pbFormat);
    EXPECT_EQ(0, std::memcmp(source.pbFormat, copy.pbFormat, source.cbFormat));
    // One reference for `source` and one for `copy`.
    EXPECT_EQ(2, unknown.references);
    // Releases what the structure owns and clears those fields, but not the structure itself,
    // which is on the stack here.
    FreeMediaType(copy);
    EXPECT_EQ(nullptr, copy.pbFormat);
    EXPECT_EQ(0u, copy.cbFormat);
    EXPECT_EQ(nullptr, copy.pUnk);
    EXPECT_EQ(1, unknown.references);

    AM_MEDIA_TYPE* created = CreateMediaType(&source);
    ASSERT_NE(nullptr, created);
    // The temporary is destroyed at the end of this statement, so the count below again covers
    // only `source` and `created`.
    EXPECT_TRUE(CMediaType(*created) == source);
    EXPECT_EQ(2, unknown.references);
    // Unlike FreeMediaType, this also frees the structure, so `created` must not be used
    // afterwards.
    DeleteMediaType(created);
    EXPECT_EQ(1, unknown.references);
    // A null pointer has to be accepted without effect.
    DeleteMediaType(nullptr);
}

TEST(MediaType, CopiesAreIndependentAndMovesTakeTheBlockOver) {
    CMediaType original = Rgb24(64);
    // Covers copy construction here and copy assignment below, as either one could wrongly share
    // the block.
    CMediaType copy = original;
    CMediaType assigned;
    assigned = original;
    // Writes straight into the original's block. Had a copy shared it, its width would now be 32
    // and the comparison with a fresh 64 would fail.
    reinterpret_cast<VIDEOINFOHEADER*>(original.Format())->bmiHeader.biWidth = 32;
    EXPECT_TRUE(copy == Rgb24(64));
    EXPECT_TRUE(assigned == Rgb24(64));

    // The address is kept so that the test can tell a handed-over block from a duplicated one with
    // equal content.
    BYTE* block = copy.Format();
    CMediaType moved = std::move(copy);
    EXPECT_EQ(block, moved.Format());
    EXPECT_EQ(nullptr, copy.Format());  // a moved-from type is empty
    EXPECT_FALSE(copy.IsValid());
}

struct Difference {
    const char* name;
    // Alters one aspect of a fresh type, so a wrong result points to the field that the comparison
    // treats wrongly.
    std::function<void(CMediaType&)> change;
    // True for the sample size and temporal compression cases: those fields may differ without
    // making the types unequal.
    bool stillEqual;
};

class MediaTypeEquality : public ::testing::TestWithParam<Difference> {};

TEST_P(MediaTypeEquality, ComparesTypesAndFormatBlockOnly) {
    CMediaType changed = Rgb24();
    GetParam().change(changed);
    EXPECT_EQ(GetParam().stillEqual, changed == Rgb24());
}

INSTANTIATE_TEST_SUITE_P(
    Fields, MediaTypeEquality,
    ::testing::Values(Difference{"MajorType", [](CMediaType& t) { t.SetType(&MEDIATYPE_Audio); }, false},
                      Difference{"Subtype", [](CMediaType& t) { t.SetSubtype(&MEDIASUBTYPE_RGB32); }, false},
                      Difference{"FormatType", [](CMediaType& t) { t.SetFormatType(&FORMAT_VideoInfo2); }, false},
                      Difference{"FormatByte", [](CMediaType& t) { t.Format()[4] ^= 1; }, false},
                      Difference{"FormatLength",
                                 [](CMediaType& t) {
                                     // Copied by value first, because SetFormat below replaces the
                                     // block that this pointer refers to.
                                     VIDEOINFOHEADER header = *reinterpret_cast<VIDEOINFOHEADER*>(t.Format());
                                     // The old header followed by four zero bytes. The common part
                                     // stays identical, so only the length can make the types
                                     // differ.
                                     BYTE longer[sizeof(header) + 4] = {};
                                     std::memcpy(longer, &header, sizeof(header));
                                     t.SetFormat(longer, sizeof(longer));
                                 },
                                 false},
                      Difference{"SampleSize", [](CMediaType& t) { t.SetSampleSize(99); }, true},
                      Difference{"TemporalCompression", [](CMediaType& t) { t.SetTemporalCompression(TRUE); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct PartialCase {
    const char* name;
    GUID major;
    GUID subtype;
    GUID formatType;
    // Whether the RGB24 type with a VIDEOINFOHEADER format should match the partial type made of
    // the three GUIDs above.
    bool matches;
};

class MediaTypePartial : public ::testing::TestWithParam<PartialCase> {};

TEST_P(MediaTypePartial, MatchesEveryFieldThePartialTypeGives) {
    // Zero initialisation leaves no format block, so only the three GUIDs can affect the result.
    AM_MEDIA_TYPE partial{};
    partial.majortype = GetParam().major;
    partial.subtype = GetParam().subtype;
    partial.formattype = GetParam().formatType;
    // GUID_NULL in a field matches anything, while a field that is given has to be equal. One
    // wrong field is enough to fail, even if the others are left open.
    EXPECT_EQ(GetParam().matches, Rgb24().MatchesPartial(partial));
    // Worked out from the fields instead of being listed in the table. Only "OtherFormatType"
    // gives all three, so it is the one case that must not count as partially specified; "Major",
    // for instance, leaves two open.
    const bool anyLeftOpen =
        partial.majortype == GUID_NULL || partial.subtype == GUID_NULL || partial.formattype == GUID_NULL;
    EXPECT_EQ(anyLeftOpen, CMediaType(partial).IsPartiallySpecified());
}

// The mismatches are spread over the three fields, so a comparison that skipped one of them would
// be caught. "OtherSubtype" leaves the major type open to show that the subtype is still checked
// then.
INSTANTIATE_TEST_SUITE_P(Fields, MediaTypePartial,
                         ::testing::Values(PartialCase{"Nothing", GUID_NULL, GUID_NULL, GUID_NULL, true},
                                           PartialCase{"Major", MEDIATYPE_Video, GUID_NULL, GUID_NULL, true},
                                           PartialCase{"OtherMajor", MEDIATYPE_Audio, GUID_NULL, GUID_NULL, false},
                                           PartialCase{"Subtype", MEDIATYPE_Video, MEDIASUBTYPE_RGB24, GUID_NULL, true},
                                           PartialCase{"OtherSubtype", GUID_NULL, MEDIASUBTYPE_RGB32, GUID_NULL, false},
                                           PartialCase{"FormatType", GUID_NULL, GUID_NULL, FORMAT_VideoInfo, true},
                                           PartialCase{"OtherFormatType", MEDIATYPE_Video, MEDIASUBTYPE_RGB24,
                                                       FORMAT_VideoInfo2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
