#pragma once
// What a test sink received: every sample with its times and media type, and the stream
// notifications. Safe to read from the test's thread while samples arrive.

#include <windows.h>
#include <strmif.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/dshow/mediatype.h"

struct ReceivedSample {
    HRESULT timeResult = E_FAIL;  // of IMediaSample::GetTime
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    HRESULT mediaTimeResult = E_FAIL;  // of IMediaSample::GetMediaTime
    LONGLONG mediaStart = 0;
    LONGLONG mediaStop = 0;
    long actualLength = 0;
    long size = 0;
    bool syncPoint = false;
    bool discontinuity = false;
    // The type in force for this sample: the connection's, or the one this sample brought.
    CMediaType mediaType;
    bool typeChanged = false;
    std::vector<BYTE> data;  // only when the sink keeps data
};

// The sample's times, lengths, flags and (with `keepData`) bytes; the media type is left empty.
ReceivedSample DescribeSample(IMediaSample* sample, bool keepData);

struct StreamNotifications {
    int endOfStream = 0;
    int beginFlush = 0;
    int endFlush = 0;
    int newSegment = 0;
    REFERENCE_TIME segmentStart = 0;
    REFERENCE_TIME segmentStop = 0;
    double segmentRate = 0;
};

class SampleLog {
public:
    void Add(ReceivedSample sample);
    void NoteEndOfStream();
    void NoteBeginFlush();
    void NoteEndFlush();
    void NoteNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);
    void Clear();

    size_t Count() const;
    std::vector<ReceivedSample> Samples() const;
    StreamNotifications Notifications() const;
    // True once `count` samples have arrived, false when `timeoutMs` passed first.
    bool WaitForCount(size_t count, DWORD timeoutMs) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_arrived;
    std::vector<ReceivedSample> m_samples;
    StreamNotifications m_notifications;
};
