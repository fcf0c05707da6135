/*
 * Turns media samples into plain records and keeps them, with counts of the stream notifications,
 * for a test to examine. Samples enter through Add and notifications through the Note methods,
 * while readers receive copies that later arrivals cannot change. One mutex guards both the list
 * and the notification record, and each Add wakes the threads waiting in WaitForCount.
 */
#include "tests/support/samplelog.h"

#include <chrono>
#include <utility>

ReceivedSample DescribeSample(IMediaSample* sample, bool keepData) {
    ReceivedSample record;
    // The result is kept beside the times because a success code can still qualify them:
    // VFW_S_NO_STOP_TIME means that only the start was set.
    record.timeResult = sample->GetTime(&record.start, &record.stop);
    record.mediaTimeResult = sample->GetMediaTime(&record.mediaStart, &record.mediaStop);
    record.actualLength = sample->GetActualDataLength();
    record.size = sample->GetSize();
    record.syncPoint = sample->IsSyncPoint() == S_OK;
    record.discontinuity = sample->IsDiscontinuity() == S_OK;
    BYTE* data = nullptr;
    // The bytes stay empty when they are not wanted, when the pointer cannot be had, or when the
    // sample has no valid data.
    if (keepData && SUCCEEDED(sample->GetPointer(&data)) && record.actualLength > 0) {
        record.data.assign(data, data + record.actualLength);
    }
    return record;
}

void SampleLog::Add(ReceivedSample sample) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_samples.push_back(std::move(sample));
    }
    // Notifying after the lock is released lets a woken waiter take the mutex at once.
    m_arrived.notify_all();
}

void SampleLog::NoteEndOfStream() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_notifications.endOfStream;
}

void SampleLog::NoteBeginFlush() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_notifications.beginFlush;
}

void SampleLog::NoteEndFlush() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_notifications.endFlush;
}

void SampleLog::NoteNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_notifications.newSegment;
    // The count adds up over segments, but these three values describe the latest one only.
    m_notifications.segmentStart = start;
    m_notifications.segmentStop = stop;
    m_notifications.segmentRate = rate;
}

void SampleLog::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_samples.clear();
    m_notifications = StreamNotifications{};
}

size_t SampleLog::Count() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_samples.size();
}

std::vector<ReceivedSample> SampleLog::Samples() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_samples;
}

StreamNotifications SampleLog::Notifications() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_notifications;
}

bool SampleLog::WaitForCount(size_t count, DWORD timeoutMs) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The count is tested before any waiting, so samples that arrived earlier satisfy the call
    // immediately.
    return m_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_samples.size() >= count; });
}
