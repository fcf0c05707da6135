#pragma once
// A filter of the module on a small emulated camera, in a graph, with helpers to reach its pins
// and connect them to test sinks.

#include <windows.h>
#include <dshow.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/formatconverter.h"
#include "platform/dshow/mediatype.h"
#include "platform/dshow/mediatypes.h"
#include "tests/module/emulatedcameras.h"
#include "tests/module/sourcemodule.h"
#include "tests/support/cominit.h"
#include "tests/support/testgraph.h"
#include "tests/support/testsinkfilter.h"

inline constexpr int kCameraWidth = 64;
inline constexpr int kCameraHeight = 48;

class PinTest : public testing::Test {
protected:
    void TearDown() override {
        m_graph.Clear();
        ResetCameras();
    }

    // A filter on one camera offering `pixelFormats` (the first is current), added to the graph.
    void CreateSource(std::vector<std::string> pixelFormats) {
        CreateSource(EmulatedCamera("QC-64", std::move(pixelFormats)));
    }
    void CreateSource(const EmulatedCamera& camera) {
        LoadCameras({camera});
        ASSERT_EQ(SourceModule::Get().CreateFilter(&m_source), S_OK);
        ASSERT_EQ(m_graph.Add(m_source.Get(), L"Source"), S_OK);
        ASSERT_EQ(m_source->FindPin(L"Capture", &m_capture), S_OK);
        ASSERT_EQ(m_source->FindPin(L"Preview", &m_preview), S_OK);
    }

    // A test sink accepting only `subtype`, connected directly to `pin`.
    Microsoft::WRL::ComPtr<CTestSinkFilter> ConnectSink(IPin* pin, const GUID& subtype, SinkOptions options = {}) {
        options.acceptedSubtypes = std::vector<GUID>{subtype};
        auto sink = CTestSinkFilter::Create(options);
        EXPECT_EQ(m_graph.Add(sink.Get(), nullptr), S_OK);
        EXPECT_EQ(m_graph.Graph()->ConnectDirect(pin, &sink->Input(), nullptr), S_OK);
        return sink;
    }

    // Every type the pin offers, in order.
    static std::vector<CMediaType> TypesOfferedBy(IPin* pin) {
        std::vector<CMediaType> types;
        Microsoft::WRL::ComPtr<IEnumMediaTypes> enumerator;
        EXPECT_EQ(pin->EnumMediaTypes(&enumerator), S_OK);
        AM_MEDIA_TYPE* type = nullptr;
        while (enumerator && enumerator->Next(1, &type, nullptr) == S_OK)
            types.push_back(AdoptMediaType(type));
        return types;
    }

    // A video type of the conversion table at that size (VIDEOINFOHEADER unless asked).
    static CMediaType VideoType(FormatIndex formatIndex, int width, int height, double rate = 100,
                                bool videoInfo2 = false) {
        CMediaType type;
        EXPECT_EQ(Converter().BuildMediaType(formatIndex, width, height, rate, &type, videoInfo2), S_OK);
        return type;
    }

    static FormatIndex IndexOf(const AM_MEDIA_TYPE& type) { return Converter().IndexFromMediaType(&type); }

    static CFormatConverter& Converter() {
        static CFormatConverter converter;
        return converter;
    }

    ScopedComInit m_com;
    TestGraph m_graph;
    Microsoft::WRL::ComPtr<IBaseFilter> m_source;
    Microsoft::WRL::ComPtr<IPin> m_capture;
    Microsoft::WRL::ComPtr<IPin> m_preview;
};
