// The slim allocator's contract as a pin and its downstream use it: sizing, handing out and taking
// back samples, waiting for one, decommitting while samples are out or a GetBuffer waits.

#include <windows.h>
#include <strmif.h>
#include <uuids.h>
#include <vfwmsgs.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "platform/dshow/adoptreference.h"
#include "platform/dshow/mediatype.h"
#include "platform/dshow/mediatypes.h"
#include "platform/dshow/slimallocator.h"

using Microsoft::WRL::ComPtr;

namespace {

ComPtr<IMemAllocator> Committed(long buffers, long size, long align = 1, long prefix = 0) {
    IMemAllocator* created = nullptr;
    EXPECT_EQ(CSlimAllocator::Create(&created), S_OK);
    ComPtr<IMemAllocator> allocator = AdoptReference(created);
    ALLOCATOR_PROPERTIES request{buffers, size, align, prefix}, actual{};
    EXPECT_EQ(allocator->SetProperties(&request, &actual), S_OK);
    EXPECT_EQ(actual.cBuffers, buffers);
    EXPECT_EQ(allocator->Commit(), S_OK);
    return allocator;
}

TEST(SlimAllocator, SizesAlignsAndRefusesChangesWhileCommittedOrWithSamplesOut) {
    IMemAllocator* created = nullptr;
    ASSERT_EQ(CSlimAllocator::Create(&created), S_OK);
    ComPtr<IMemAllocator> allocator = AdoptReference(created);
    ComPtr<IMediaSample> sample;
    EXPECT_EQ(allocator->Commit(), VFW_E_SIZENOTSET);
    ALLOCATOR_PROPERTIES actual{};
    for (long badAlignment : {0L, 3L, 1L << 20}) {
        ALLOCATOR_PROPERTIES request{2, 100, badAlignment, 0};
        EXPECT_EQ(allocator->SetProperties(&request, &actual), VFW_E_BADALIGN) << badAlignment;
    }

    allocator = Committed(3, 1000, 64, 10);
    BYTE* previous = nullptr;
    ComPtr<IMediaSample> out[3];
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(allocator->GetBuffer(&out[i], nullptr, nullptr, 0), S_OK);
        BYTE* data = nullptr;
        ASSERT_EQ(out[i]->GetPointer(&data), S_OK);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 64, 0u);
        if (previous) {  // no overlap, room for the prefix
            EXPECT_GE(std::abs(data - previous), 1000 + 10);
        }
        EXPECT_EQ(out[i]->GetSize(), 1000);
        EXPECT_EQ(out[i]->GetActualDataLength(), 1000);
        EXPECT_EQ(out[i]->SetActualDataLength(1001), VFW_E_BUFFER_OVERFLOW);
        data[-10] = data[999] = 0xAB;  // prefix and last byte are ours to write
        previous = data;
    }
    out[0].Reset();
    out[1].Reset();
    sample = out[2];
    out[2].Reset();
    ALLOCATOR_PROPERTIES request{2, 100, 1, 0};
    EXPECT_EQ(allocator->SetProperties(&request, &actual), VFW_E_ALREADY_COMMITTED);
    ASSERT_EQ(allocator->Decommit(), S_OK);
    EXPECT_EQ(allocator->SetProperties(&request, &actual), VFW_E_BUFFERS_OUTSTANDING);
    sample.Reset();
    EXPECT_EQ(allocator->SetProperties(&request, &actual), S_OK);
}

TEST(SlimAllocator, ASampleComesBackResetAndNoWaitSaysWhenNoneIsFree) {
    ComPtr<IMemAllocator> allocator = Committed(1, 64);
    ComPtr<IMediaSample> sample;
    ASSERT_EQ(allocator->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
    ComPtr<IMediaSample> none;
    EXPECT_EQ(allocator->GetBuffer(&none, nullptr, nullptr, AM_GBF_NOWAIT), VFW_E_TIMEOUT);
    EXPECT_EQ(none, nullptr);

    CMediaType type(MEDIATYPE_Video);
    REFERENCE_TIME start = 5, stop = 6;
    ASSERT_EQ(sample->SetMediaType(&type), S_OK);
    ASSERT_EQ(sample->SetTime(&start, &stop), S_OK);
    sample->SetDiscontinuity(TRUE);
    sample->SetSyncPoint(TRUE);
    sample->SetActualDataLength(10);
    AM_MEDIA_TYPE* attached = nullptr;
    ASSERT_EQ(sample->GetMediaType(&attached), S_OK);
    EXPECT_EQ(attached->majortype, MEDIATYPE_Video);
    DeleteMediaType(attached);
    sample.Reset();

    ASSERT_EQ(allocator->GetBuffer(&sample, nullptr, nullptr, AM_GBF_NOWAIT), S_OK);
    EXPECT_EQ(sample->GetMediaType(&attached), S_FALSE);
    EXPECT_EQ(attached, nullptr);
    EXPECT_EQ(sample->GetTime(&start, &stop), VFW_E_SAMPLE_TIME_NOT_SET);
    EXPECT_EQ(sample->IsDiscontinuity(), S_FALSE);
    EXPECT_EQ(sample->IsSyncPoint(), S_FALSE);
    EXPECT_EQ(sample->GetActualDataLength(), 64);
}

TEST(SlimAllocator, AWaitingGetBufferGetsTheReleasedSampleOrEndsAtDecommit) {
    ComPtr<IMemAllocator> allocator = Committed(1, 64);
    for (bool decommit : {false, true}) {
        SCOPED_TRACE(decommit);
        ASSERT_EQ(allocator->Commit(), S_OK);
        ComPtr<IMediaSample> held;
        ASSERT_EQ(allocator->GetBuffer(&held, nullptr, nullptr, 0), S_OK);
        std::atomic<HRESULT> result = E_PENDING;
        std::thread waiter([&] {
            ComPtr<IMediaSample> sample;
            result = allocator->GetBuffer(&sample, nullptr, nullptr, 0);
        });
        Sleep(50);
        EXPECT_EQ(result.load(), E_PENDING);  // it waits
        if (decommit) {
            allocator->Decommit();
        } else {
            held.Reset();
        }
        waiter.join();
        EXPECT_EQ(result.load(), decommit ? VFW_E_NOT_COMMITTED : S_OK);
    }
}

TEST(SlimAllocator, SamplesOutLiveTheAllocatorsLastReference) {
    ComPtr<IMemAllocator> allocator = Committed(2, 4096);
    ComPtr<IMediaSample> sample;
    ASSERT_EQ(allocator->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
    allocator->Decommit();
    allocator.Reset();
    BYTE* data = nullptr;
    ASSERT_EQ(sample->GetPointer(&data), S_OK);
    data[4095] = 1;  // still ours
    sample.Reset();  // the allocator goes with it
}

}  // namespace
