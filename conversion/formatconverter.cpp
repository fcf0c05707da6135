#include "conversion/formatconverter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <thread>

#include "conversion/bandworkers.h"
#include "conversion/planes.h"
#include "conversion/primitives.h"
#include "conversion/rowaccess.h"

namespace {

// One frame conversion as Convert receives it.
struct ConvertRequest {
    int64_t srcSize, width, srcRows, srcStride;
    int64_t dstSize, dstWidth, dstHeight, dstStride;
};

// Bytes a table entry touches in one row of `width` pixels.
int64_t RowBytes(const FormatDescriptor& row, int64_t width) {
    return static_cast<int64_t>(PackedRowBytes(row.bitsPerPixel, static_cast<uint64_t>(width)));
}

// The table entries read `width` pixels from each of srcRows source rows, top-down from the
// source pointer, and write as many into the destination; these conditions keep every access
// inside the two buffers.
bool StaysInsideBuffers(const ConvertRequest& r, const FormatDescriptor& source, const FormatDescriptor& target) {
    if (r.srcStride < 0) {
        return false;
    }
    if (source.isPlanar ? r.srcSize < planes::FrameBytes(r.width, r.srcRows)
                        : r.srcStride < RowBytes(source, r.width)) {
        return false;
    }
    const int64_t dstRows = std::abs(r.dstHeight);
    if (r.width > r.dstWidth || r.srcRows > dstRows) {
        return false;
    }
    if (target.isPlanar) {
        // The planes are laid out at the destination width. With a negative stride they start at
        // the lowest of the rows the stride describes, so they must fit in those rows; a negative
        // height as well would place them above the pointer, outside the buffer.
        const int64_t planeBytes = planes::FrameBytes(r.dstWidth, dstRows);
        if (r.dstStride < 0) {
            return r.dstHeight > 0 && planeBytes <= dstRows * -r.dstStride;
        }
        return r.dstSize >= planeBytes;
    }
    return std::abs(r.dstStride) >= RowBytes(target, r.width);
}

}  // namespace

ConversionThreads ConversionThreads::ForFramePath() {
    const auto processors = static_cast<int32_t>(std::thread::hardware_concurrency());
    const int32_t count = std::min(processors - 1, kMax);
    return {count >= 2 ? count : 1};
}

CFormatConverter::CFormatConverter(ConversionThreads threads) : m_threads(threads) {
    m_threads.count = std::clamp(m_threads.count, 1, ConversionThreads::kMax);
    Init();
}

CFormatConverter::~CFormatConverter() {
    Release();
}

void CFormatConverter::Init() {
    ReleaseScratch();
    FillTable();
}

void CFormatConverter::Release() {
    m_workers.reset();
    ReleaseScratch();
}

void CFormatConverter::ReleaseScratch() {
    for (ScratchSet& set : m_scratch) {
        set.Release();
    }
}

BandWorkers* CFormatConverter::WorkersFor(int64_t frameBytes) {
    if (m_threads.count < 2 || frameBytes < m_threads.minFrameBytes) {
        return nullptr;
    }
    if (!m_workers) {
        try {
            m_workers = std::make_unique<BandWorkers>(m_threads.count);
        } catch (const std::exception&) {
            m_threads.count = 1;  // no threads to be had: this thread alone, and no retry per frame
        }
    }
    return m_workers.get();
}

HRESULT CFormatConverter::ConvertInBands(ConversionFunction convert, BandWorkers* workers, const uint8_t* src,
                                         int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
                                         int32_t height) {
    if (!workers) {
        return convert(src, srcStride, dst, dstStride, width, {0, height, height}, m_scratch[0]);
    }
    const int32_t bands = workers->Bands();
    // Band edges fall on even rows, as the 4:2:0 layouts need; a frame of fewer rows than bands
    // leaves some bands empty.
    const auto edge = [&](int32_t band) {
        return band == bands ? height : static_cast<int32_t>(int64_t{height} * band / bands) & ~1;
    };
    std::array<HRESULT, ConversionThreads::kMax> results = {};
    auto job = [&](int32_t band) {
        const int32_t first = edge(band);
        const int32_t rows = edge(band + 1) - first;
        if (rows > 0) {
            results[band] = convert(rows::At(src, srcStride, first), srcStride, rows::At(dst, dstStride, first),
                                    dstStride, width, {first, rows, height}, m_scratch[band]);
        }
    };
    workers->Run(job);
    const auto failed = std::find_if(results.begin(), results.end(), [](HRESULT hr) { return hr < 0; });
    return failed == results.end() ? S_OK : *failed;
}

void CFormatConverter::FillTable() {
    // First the copies within a group, then the conversions between groups; every row of a
    // group behaves like the group's first row.
    for (int32_t s = 0; s < kFormatCount; ++s) {
        const FormatDescriptor& source = Descriptor(FormatIndexOfRow(s));
        for (int32_t t = 0; t < kFormatCount; ++t) {
            const FormatDescriptor& target = Descriptor(FormatIndexOfRow(t));
            ConversionFunction& entry = m_table[s][t];
            if (source.group != target.group) {
                entry = chains::Between(source.group, target.group);
            } else if (!source.isPlanar) {
                entry = &chains::CopyRows;
            } else {
                entry = source.planarLayout == 4 ? &chains::CopyPlanes3 : nullptr;
            }
        }
    }
}

ConversionFunction CFormatConverter::Entry(FormatIndex source, FormatIndex target) const {
    return FindDescriptor(source) && FindDescriptor(target) ? m_table[RowOf(source)][RowOf(target)] : nullptr;
}

bool CFormatConverter::CanConvert(FormatIndex source, FormatIndex target) const {
    return Entry(source, target) != nullptr;
}

uint32_t CFormatConverter::GetTargetCount(FormatIndex source) const {
    uint32_t count = 0;
    for (FormatIndex target : kEveryFormat) {
        count += target != source && Entry(source, target);
    }
    return count;
}

HRESULT CFormatConverter::GetTarget(FormatIndex source, int32_t n, FormatIndex* target) const {
    if (!target || !FindDescriptor(source) || n < 0) {
        return E_INVALIDARG;
    }
    for (FormatIndex candidate : kEveryFormat) {
        if (candidate != source && Entry(source, candidate) && n-- == 0) {
            *target = candidate;
            return S_OK;
        }
    }
    return E_INVALIDARG;
}

HRESULT CFormatConverter::Convert(const uint8_t* src, int32_t srcSize, int32_t width, int32_t srcHeight,
                                  int32_t srcStride, FormatIndex srcIndex, uint8_t* dst, int32_t dstSize,
                                  int32_t dstWidth, int32_t dstHeight, int32_t dstStride, FormatIndex dstIndex) {
    const FormatDescriptor* source = FindDescriptor(srcIndex);
    const FormatDescriptor* target = FindDescriptor(dstIndex);
    const ConversionFunction convert = Entry(srcIndex, dstIndex);
    if (!src || !dst || !convert) {
        return E_INVALIDARG;
    }
    // A negative source height tells that BI_RGB rows run top-down; FOURCC rows always do.
    if (srcHeight < 0 && source->isFourcc) {
        return E_INVALIDARG;
    }
    const int64_t srcRows = std::abs(int64_t{srcHeight});
    const ConvertRequest request = {srcSize, width, srcRows, srcStride, dstSize, dstWidth, dstHeight, dstStride};
    if (width <= 0 || srcHeight == 0 || srcStride == 0 || dstWidth <= 0 || dstHeight == 0 || dstStride == 0 ||
        request.srcSize < request.srcRows * std::abs(request.srcStride) ||
        request.dstSize < std::abs(request.dstHeight) * std::abs(request.dstStride)) {
        return E_INVALIDARG;
    }
    if ((source->isPlanar || target->isPlanar) && (srcHeight & 1)) {
        return E_INVALIDARG;
    }
    if (!StaysInsideBuffers(request, *source, *target)) {
        return E_INVALIDARG;
    }

    uint8_t* out = dst;
    int32_t outStride = dstStride;
    int32_t outHeight = dstHeight;
    // A negative stride with a positive height starts from the lowest row in memory instead;
    // the negated height then asks for top-down rows.
    if (outStride < 0 && outHeight > 0) {
        out = rows::At(out, outStride, outHeight - 1);
        outStride = -outStride;
        outHeight = -outHeight;
    }
    const int32_t inStride = source->isPlanar ? width : srcStride;
    if (target->isPlanar && (source->group != target->group || source->isPlanar)) {
        outStride = dstWidth;
    }
    // The entries write rows in the order they read them: the destination is walked upward when
    // its rows run the other way.
    if (RowsRunTopDown(*source, srcHeight) != RowsRunTopDown(*target, outHeight)) {
        out = rows::At(out, outStride, std::abs(outHeight) - 1);
        outStride = -outStride;
    }
    const int64_t frameBytes =
        std::max(srcRows * std::abs(request.srcStride), std::abs(request.dstHeight * request.dstStride));
    const HRESULT converted = ConvertInBands(convert, WorkersFor(frameBytes), src, inStride, out, outStride, width,
                                             static_cast<int32_t>(srcRows));
    return converted < 0 ? converted : S_OK;
}

FormatIndex CFormatConverter::IndexFromSubtype(const FormatGuid& subtype) const {
    return ::IndexFromSubtype(subtype);
}

FormatIndex CFormatConverter::IndexFromFourcc(uint32_t fourcc, int32_t bitCount) const {
    return ::IndexFromFourcc(fourcc, bitCount);
}

HRESULT CFormatConverter::GetFormatName(FormatIndex index, char* buffer, int32_t bufferSize) const {
    const FormatDescriptor* row = FindDescriptor(index);
    if (!row || !buffer || bufferSize < 0) {
        return E_INVALIDARG;
    }
    const size_t length = std::strlen(row->name);
    if (static_cast<size_t>(bufferSize) <= length) {
        return E_INVALIDARG;
    }
    std::memcpy(buffer, row->name, length + 1);
    return S_OK;
}

uint32_t CFormatConverter::GetStride(FormatIndex index, uint32_t width) const {
    const FormatDescriptor* row = FindDescriptor(index);
    return row ? StrideOf(*row, width) : 0;
}
