// Acquisition through the emulated cameras: preparation, the acquisition thread, frame hand-off,
// grab-result statuses, trigger mode.
#include "tests/camera/camerafixture.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "camera/nodeaccess.h"

using namespace cameratest;

namespace {

using enum FormatIndex;

// Fixture with one emulated camera, two recording sample callbacks and an event recorder. A test
// calls Open, then prepares, starts, stops and releases; State shows what the emulation saw,
// independently of what the camera layer returns. The callbacks are registered by address, so the
// camera has to be destroyed before they are.
class AcquisitionTest : public CameraTest {
protected:
    // Opens the one camera of the description and registers two recording callbacks.
    void Open(const CameraSpec& setup) {
        // Stored before loading, because State and the injected faults find the camera by the full
        // name built from m_spec.
        m_spec = setup;
        Load(Description({setup}));
        // The assignment destroys an earlier camera only after the new one is constructed, and
        // Load has run by then. Tests that open again in a loop therefore reset m_camera
        // themselves first.
        m_camera = std::make_unique<CQuorinCamera>();
        // A failed ASSERT leaves only Open, not the test that called it; the callbacks are then
        // not registered.
        ASSERT_EQ(Select(*m_camera, 0), S_OK);
        m_camera->AddSampleCallback(&m_first);
        m_camera->AddSampleCallback(&m_second);
        m_camera->SetEventCallback(&m_events);
    }

    // The camera lock is held just while the pointer is fetched; it is free again when the caller
    // uses the node map.
    GenApi::INodeMap* NodeMap() {
        const auto lock = m_camera->LockCamera();
        return m_camera->GetDeviceNodeMap();
    }

    // Each call takes a new snapshot, so values that must fit together have to be read from one
    // copy, as the 200 frames per second test does.
    veltotest::CameraState State() { return veltotest::GetCameraState(FullName(m_spec)); }

    // Polls the emulation until the condition holds, for at most 10 s.
    template <class Condition>
    bool Eventually(Condition condition) {
        for (int i = 0; i < 1000; ++i) {
            if (condition())
                return true;
            Sleep(10);
        }
        // One more look after the last sleep, so that a condition met during the final 10 ms still
        // counts.
        return condition();
    }

    void TearDown() override {
        // The camera goes first, while the emulation it is connected to still exists; the base
        // class resets that emulation.
        m_camera.reset();
        CameraTest::TearDown();
    }

    // Usable without Open too: a test that loads the default spec itself can still call State.
    CameraSpec m_spec;
    RecordingSampleCallback m_first;
    RecordingSampleCallback m_second;
    RecordingCameraEvents m_events;
    // Declared after the callbacks, so that it is destroyed before them even if TearDown did not
    // reset it.
    std::unique_ptr<CQuorinCamera> m_camera;
};

// A bare JSON member without braces, meant for CameraSpec::extra; tests append further members
// after a comma.
const std::string kChunks = R"("chunkModeActive": true)";

// The emulation's test pattern (platform/velto/veltotest.h): sample c0, c1 or c2 of pixel (x, y)
// in frame n.
uint8_t PatternSample(int component, uint32_t x, uint32_t y, uint64_t n) {
    // The pattern moves by two lines per frame, so a buffer that is overwritten by the next frame
    // changes visibly. For y = 479 and n = 3, r is 485 % 256 = 229.
    const uint32_t r = uint32_t((y + 2 * n) % 256);
    switch (component) {
        case 0:
            return uint8_t((x + r) % 256);
        case 1:
            return uint8_t((x % 256) ^ r);
        default:
            // The subtraction may wrap below zero. That does no harm, since 2^32 is a multiple of
            // 256: x = 0 and r = 229 give 27, the same as -229 + 256.
            return uint8_t((x - r) % 256);
    }
}

// Holds its first frame until told to go on, then reads the whole frame and notes how many buffers
// the camera still had registered.
class HeldFirstFrame : public ISampleOutputCallback {
public:
    explicit HeldFirstFrame(std::string camera) : m_camera(std::move(camera)) {}

    void OutputSample(const SharedFrame& frame) override {
        // Only the call that finds the counter at 0 holds the thread; later frames return at once,
        // so the test has one hold to release.
        if (m_calls++ > 0)
            return;
        SetEvent(m_entered.get());
        WaitForSingleObject(m_goOn.get(), INFINITE);
        // Read before the pixels are copied: it shows whether the buffers were still registered at
        // the moment the callback went on to use its frame.
        m_registeredAfterHold = veltotest::GetCameraState(m_camera).buffersRegistered;
        m_copy.assign(frame->data, frame->data + frame->Bytes());
        m_returned = true;
    }
    // Nothing to give back, because no SharedFrame is kept beyond the call.
    void WithdrawFrames() override {}

    const std::string m_camera;
    // Both events are manual-reset and start unsignalled, so a signal given before the other side
    // waits is not lost.
    UniqueHandle m_entered{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    UniqueHandle m_goOn{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<int> m_calls{0};
    std::atomic<bool> m_returned{false};
    // Stays -1 if the callback never got past its wait, which no real buffer count can be mistaken
    // for.
    int m_registeredAfterHold = -1;
    std::vector<uint8_t> m_copy;
};

// Keeps up to `limit` frames, with a copy of each frame's pixels as handed over, until told to let
// go; a withdrawal lets go of them as well.
class KeepingCallback : public ISampleOutputCallback {
public:
    explicit KeepingCallback(size_t limit) : m_limit(limit) {}

    void OutputSample(const SharedFrame& frame) override {
        std::lock_guard guard(m_lock);
        // At the limit a frame is not referenced here, so this callback does not hold its buffer.
        // Letting go empties the list, and keeping then starts again up to the same limit.
        if (m_kept.size() == m_limit)
            return;
        m_kept.push_back(frame);
        m_copies.emplace_back(frame->data, frame->data + frame->Bytes());
    }
    // Takes no lock here, because LetGo locks m_lock and a std::mutex must not be locked twice by
    // one thread.
    void WithdrawFrames() override {
        ++m_withdrawals;
        LetGo();
    }

    size_t Kept() {
        std::lock_guard guard(m_lock);
        return m_kept.size();
    }
    // True when every kept frame still shows the pixels it was handed over with.
    bool KeptFramesUnchanged() {
        // Held for the whole comparison, so that LetGo or a withdrawal on another thread cannot
        // drop a frame while its pixels are read.
        std::lock_guard guard(m_lock);
        for (size_t i = 0; i < m_kept.size(); ++i) {
            if (!std::equal(m_copies[i].begin(), m_copies[i].end(), m_kept[i]->data))
                return false;
        }
        return true;
    }
    // Moves one reference out to the caller, whose frame then survives LetGo and a withdrawal. At
    // least one frame must be kept, since back() on an empty vector is undefined.
    SharedFrame TakeOne() {
        std::lock_guard guard(m_lock);
        SharedFrame frame = m_kept.back();
        m_kept.pop_back();
        m_copies.pop_back();
        return frame;
    }
    void LetGo() {
        std::lock_guard guard(m_lock);
        m_kept.clear();
        m_copies.clear();
    }

    // Atomic because the test thread polls it while another thread is releasing the acquisition.
    std::atomic<int> m_withdrawals{0};

private:
    const size_t m_limit;
    std::mutex m_lock;
    std::vector<SharedFrame> m_kept;
    // Runs parallel to m_kept: copy i belongs to frame i, so both are pushed, popped and cleared
    // together under m_lock.
    std::vector<std::vector<uint8_t>> m_copies;
};

}  // namespace

TEST_F(AcquisitionTest, PreparingTwiceStartsOneThread) {
    Open({});
    EXPECT_EQ(m_camera->PrepareAcquisition(), S_OK);
    EXPECT_EQ(m_camera->PrepareAcquisition(), S_OK);
    // The second call succeeded without preparing a second grab or registering another set of
    // buffers.
    EXPECT_EQ(State().grabsPrepared, 1u);
    EXPECT_EQ(State().buffersRegistered, kGrabBufferCount);
    ASSERT_EQ(m_camera->StartAcquisition(), S_OK);
    ASSERT_TRUE(m_first.WaitForFrames(5, 5000));
    m_camera->StopAcquisition();
    m_camera->ReleaseAcquisition();
    const std::vector<RecordedFrame> frames = m_first.Frames();
    // The wait for five frames above matters here: over an empty list all_of would be true and
    // prove nothing.
    EXPECT_TRUE(std::all_of(frames.begin(), frames.end(), [&](const RecordedFrame& frame) {
        return frame.threadId == frames.front().threadId;
    })) << "every frame came from one thread";
    EXPECT_EQ(State().grabsFinished, 1u);
    EXPECT_EQ(State().buffersRegistered, 0);
    m_camera->ReleaseAcquisition();  // releasing again does nothing
    EXPECT_EQ(State().grabsFinished, 1u);

    // No camera was selected, so there is nothing to prepare.
    CQuorinCamera closed;
    EXPECT_EQ(closed.PrepareAcquisition(), E_UNEXPECTED);
}

TEST_F(AcquisitionTest, StartingBeforePreparationDeliversFromThePreparationOn) {
    Open({});
    EXPECT_EQ(m_camera->StartAcquisition(), S_OK);
    EXPECT_TRUE(State().acquiring);
    // The camera makes frames, but with no buffer queued they are lost, not delivered.
    ASSERT_TRUE(Eventually([&] { return State().framesLost >= 3; }));
    EXPECT_TRUE(m_first.Frames().empty());
    ASSERT_EQ(m_camera->PrepareAcquisition(), S_OK);
    EXPECT_TRUE(m_first.WaitForFrames(3, 5000));
    EXPECT_EQ(m_camera->StopAcquisition(), S_OK);
    m_camera->ReleaseAcquisition();
}

// The refusal comes before any grab is prepared, so the count stays 0. Failures later in the
// preparation have a grab to finish instead, as FailedPreparationLeavesNothingBehind checks.
TEST_F(AcquisitionTest, PayloadSizeZeroIsRefused) {
    Open({.extra = R"("payloadSize": 0)"});
    EXPECT_EQ(m_camera->PrepareAcquisition(), E_FAIL);
    EXPECT_EQ(State().grabsPrepared, 0u);
    EXPECT_EQ(State().buffersRegistered, 0);
}

// The stride is width times bytes per pixel plus padding, with no rounding: 640 * 1 + 2 = 642, and
// 641 * 3 = 1923 rather than the next multiple of four, 1924. The odd width is there to tell these
// apart.
TEST_F(AcquisitionTest, StrideFollowsWidthPaddingAndBitsPerPixel) {
    struct Case {
        const char* pixelFormat;
        int64_t width;
        uint32_t padding;
        int32_t stride;
        FormatIndex formatIndex;
        int bytesPerPixel;
        int32_t height;  // negative: the top-down lines of an RGB row
    };
    for (const Case& c : {Case{"Mono8", 640, 0, 640, kY800, 1, 480}, Case{"Mono8", 640, 2, 642, kY800, 1, 480},
                          Case{"BGR8Packed", 641, 0, 1923, kRgb24, 3, -480}}) {
        SCOPED_TRACE(std::string(c.pixelFormat) + " " + std::to_string(c.width) + " + " + std::to_string(c.padding));
        RecordingSampleCallback frames;
        Load(Description({{.width = c.width,
                           .pixelFormats = {c.pixelFormat},
                           .extra = kChunks + ", \"linePadding\": " + std::to_string(c.padding)}}));
        // Camera and callback are new for each case, so frames of an earlier format cannot be
        // mistaken for this one's. The callback is declared first and outlives the camera.
        CQuorinCamera camera;
        ASSERT_EQ(Select(camera, 0), S_OK);
        camera.AddSampleCallback(&frames);
        {
            const auto lock = camera.LockCamera();
            frames.ReadFrameCounterFrom(camera.GetDeviceNodeMap());
        }
        // Set before the start, because OutputSample reads this setting on the acquisition thread
        // without a lock.
        frames.KeepPixels();
        ASSERT_EQ(camera.PrepareAcquisition(), S_OK);
        ASSERT_EQ(camera.StartAcquisition(), S_OK);
        ASSERT_TRUE(frames.WaitForFrames(1, 5000));
        camera.StopAcquisition();
        camera.ReleaseAcquisition();

        const RecordedFrame frame = frames.Frames().front();
        EXPECT_EQ(frame.width, uint32_t(c.width));
        EXPECT_EQ(frame.height, c.height);
        EXPECT_EQ(frame.stride, c.stride);
        EXPECT_EQ(frame.formatIndex, c.formatIndex);
        // The first and the last pixel of the last line sit where the stride says.
        ASSERT_GE(frame.frameCounter, 0);
        // The expected samples depend on the frame number, which is taken from the frame's own
        // chunk data instead of assuming that the first delivery is a certain frame.
        const uint64_t n = uint64_t(frame.frameCounter);
        // The height is negative for RGB, hence the absolute value. With padding 2 the last line
        // starts at 479 * 642 = 307518, for BGR at 479 * 1923 = 921117.
        const size_t lastLine = size_t(std::abs(frame.height) - 1) * size_t(frame.stride);
        const uint32_t lastX = uint32_t(c.width - 1);
        // A BGR pixel begins with sample c2 in memory, a Mono8 pixel is sample c0.
        EXPECT_EQ(frame.pixels[lastLine], PatternSample(c.bytesPerPixel == 1 ? 0 : 2, 0, 479, n));
        EXPECT_EQ(frame.pixels[lastLine + size_t(lastX) * size_t(c.bytesPerPixel)],
                  PatternSample(c.bytesPerPixel == 1 ? 0 : 2, lastX, 479, n));
        if (c.padding) {
            // The byte right after the last pixel: with width 640 and stride 642 it is offset 640
            // of the line, the first of its two padding bytes.
            EXPECT_EQ(frame.pixels[lastLine + size_t(c.width) * size_t(c.bytesPerPixel)], 0) << "padding is 0";
        }
    }
}

TEST_F(AcquisitionTest, CallbackThatThrowsStopsNeitherTheOthersNorTheNextFrames) {
    for (const auto what :
         {RecordingSampleCallback::Throw::GenICamException, RecordingSampleCallback::Throw::OtherException}) {
        Open({});
        // The frame is recorded before the throw, so the count of m_first still tells how often it
        // was called.
        m_first.ThrowAfterRecording(what);
        ASSERT_EQ(m_camera->PrepareAcquisition(), S_OK);
        ASSERT_EQ(m_camera->StartAcquisition(), S_OK);
        EXPECT_TRUE(m_second.WaitForFrames(5, 5000));
        EXPECT_TRUE(m_first.WaitForFrames(5, 5000));
        m_camera->StopAcquisition();
        m_camera->ReleaseAcquisition();
        m_camera.reset();
    }
}

TEST_F(AcquisitionTest, TransientSdkFailuresOnTheThreadAreRetried) {
    for (const char* operation :
         {"WaitObject::Wait", "IStreamGrabber::RetrieveResult", "IStreamGrabber::QueueBuffer"}) {
        Open({});
        ASSERT_EQ(m_camera->PrepareAcquisition(), S_OK);
        ASSERT_EQ(m_camera->StartAcquisition(), S_OK);
        ASSERT_TRUE(m_first.WaitForFrames(1, 5000));
        // Three failures in a row while frames are flowing, after which the operation works again.
        // That is few enough for the thread to go on without reporting anything.
        veltotest::InjectFault({.target = operation, .scope = FullName(m_spec), .description = "lost", .count = 3});
        // m_first keeps the frames of earlier rounds, so the target is set relative to the count
        // at this moment.
        const size_t before = m_first.Frames().size();
        EXPECT_TRUE(m_first.WaitForFrames(before + 5, 5000)) << operation;
        EXPECT_EQ(m_events.acquisitionFailures, 0) << operation;
        m_camera->StopAcquisition();
        m_camera->ReleaseAcquisition();
        m_camera.reset();
        // Whatever is left of this fault must not reach the next operation's round.
        veltotest::ClearFaults();
    }
}

TEST_F(AcquisitionTest, FailureThatKeepsComingEndsAcquisitionAndIsReportedOnce) {
    Open({});
    ASSERT_EQ(m_camera->PrepareAcquisition(), S_OK);
    ASSERT_EQ(m_camera->StartAcquisition(), S_OK);
    ASSERT_TRUE(m_first.WaitForFrames(1, 5000));
    {
        // A host thread that holds the camera lock meanwhile (a property page, say) delays neither
        // the stop nor the report: the thread does not wait for that lock.
        const auto hostHolds = m_camera->LockCamera();
        // Without a count the fault repeats until ClearFaults, unlike the three failures of the
        // test above.
        veltotest::InjectFault(
            {.target = "IStreamGrabber::RetrieveResult", .scope = FullName(m_spec), .description = "gone"});
        ASSERT_TRUE(Eventually([&] { return m_events.acquisitionFailures > 0; }));
        veltotest::ClearFaults();
        // Giving up stops the camera first: no frame is made for nobody, and none reaches the callbacks.
        EXPECT_FALSE(State().acquiring) << "the camera goes on acquiring";
    }
    // Counted after the failure was reported; a thread still delivering would raise the number.
    const size_t frames = m_first.Frames().size();
    ASSERT_TRUE(Eventually([&] { return !State().acquiring; }));
    EXPECT_EQ(m_first.Frames().size(), frames) << "the thread ended";
    EXPECT_EQ(m_events.acquisitionFailures, 1);
    m_camera->StopAcquisition();
    m_camera->ReleaseAcquisition();
}

TEST_F(AcquisitionTest, FramesThatKeepComingIncompleteAreLostFramesAndTheStreamGoesOn) {
    Open({});
    // Well over the second after which a failure that keeps repeating ends acquisition.
    veltotest::InjectGrabResultFault({.camera = FullName(m_spec), .count = 200, .status = Velto::Failed});
    // The fault is already in place here, so it hits the stream from its first results on.
    ASSERT_EQ(m_camera->PrepareAcquisition(), S_OK);
    ASSERT_EQ(m_camera->StartAcquisition(), S_OK);
    // Waits for exactly 200: each failed result is to be counted as lost once, neither skipped nor
    // doubled.
    EXPECT_TRUE(Eventually([&] { return m_first.lost == 200; }));
    EXPECT_TRUE(m_first.WaitForFrames(3, 10000)) << "acquisition ended";
    EXPECT_EQ(m_events.acquisitionFailures, 0);
    EXPECT_EQ(m_events.framesFailing, 1) << "told once that the stream goes on without frames";
    m_camera->StopAcquisition();
    m_camera->ReleaseAcquisition();
}

TEST_F(AcquisitionTest, BuffersCirculateWithNoCallbackRegistered) {
    // Loads the default spec directly, because Open would register the two recording callbacks.
    Load(Description({m_spec}));
    CQuorinCamera camera;
    ASSERT_EQ(Select(camera, 0), S_OK);
    ASSERT_EQ(camera.PrepareAcquisition(), S_OK);
    ASSERT_EQ(camera.StartAcquisition(), S_OK);
    // More results than buffers: each one was queued again.
    EXPECT_TRUE(Eventually([&] { return State().resultsFilled >= 15; }));
    camera.StopAcquisition();
    camera.ReleaseAcquisition();
    EXPECT_EQ(State().framesLost, 0u);
}

TEST_F(AcquisitionTest, UnfilledResultsAreQueuedAgainWithoutDelivery) {
    Open({});
    // More than the ten buffers, so that delivery resumes only if every one was queued again.
    veltotest::InjectGrabResultFault({.camera = FullName(m_spec), .result = 1, .count = 12, .nullBuffer = true});
    // Continues where the first fault ends: results 1 to 12 have no buffer pointer, 13 to 24 have
    // the status Failed. Each group alone is larger than the set of ten buffers.
    veltotest::InjectGrabResultFault({.camera = FullName(m_spec), .result = 13, .count = 12, .status = Velto::Failed});
    ASSERT_EQ(m_camera->PrepareAcquisition(), S_OK);
    ASSERT_EQ(m_camera->StartAcquisition(), S_OK);
    ASSERT_TRUE(m_first.WaitForFrames(3, 10000));
    m_camera->StopAcquisition();
    m_camera->ReleaseAcquisition();
    // Compared after the release, when no more results are handled. Everything but the 24 faulty
    // results must have been delivered: 27 filled results mean 3 frames.
    EXPECT_EQ(m_first.Frames().size(), State().resultsFilled - 24);
}

TEST_F(AcquisitionTest, OtherStatusesTakeBuffersOutOfCirculation) {
    Open({});
    // Ten canceled results use up each of the ten buffers once. Unlike Failed, this status does
    // not put the buffer back into the queue.
    veltotest::InjectGrabResultFault({.camera = FullName(m_spec), .count = 10, .status = Velto::Canceled});
    ASSERT_EQ(m_camera->PrepareAcquisition(), S_OK);
    ASSERT_EQ(m_camera->StartAcquisition(), S_OK);
    // With no buffer left in the queue acquisition ends, and the camera stops before that is told.
    ASSERT_TRUE(Eventually([&] { return m_events.acquisitionFailures == 1; })) << "the dry queue is reported";
    EXPECT_TRUE(m_first.Frames().empty());
    // No eleventh result can be filled, since no buffer was queued again.
    EXPECT_EQ(State().resultsFilled, 10u);
    EXPECT_FALSE(State().acquiring);
    const uint64_t made = State().framesMade;
    Sleep(300);
    EXPECT_EQ(State().framesMade, made) << "frames made for nobody";

    // Released without a stop, as the camera has already stopped. The fault's ten results are used
    // up, so the next preparation is not affected.
    m_camera->ReleaseAcquisition();
    ASSERT_EQ(m_camera->PrepareAcquisition(), S_OK);
    ASSERT_EQ(m_camera->StartAcquisition(), S_OK);
    EXPECT_TRUE(m_first.WaitForFrames(3, 5000)) << "a new preparation brings the buffers back";
    m_camera->StopAcquisition();
    m_camera->ReleaseAcquisition();
}

// 320 * 240 * 4 and 640 * 480 are both 307200 bytes, so the size alone would pass. With 2560 bytes
// per line, 240 lines need 614400, twice the buffer, and a callback would read past its end.
TEST_F(AcquisitionTest, FrameLargerThanItsBufferIsNotHandedOver) {
    Open({.pixelFormats = {"Mono8", "BGRA8Packed"}});
    ASSERT_EQ(m_camera->PrepareAcquisition(), S_OK);
    // Re-configured behind the camera layer's back after preparation: 320 x 240 BGRA fills the
    // 640 x 480 Mono8 buffers exactly, but at the prepared width a line is 2560 bytes.
    GenApi::INodeMap* nodeMap = NodeMap();
    ASSERT_EQ(SetNodeInteger(nodeMap, "Width", 320), S_OK);
    ASSERT_EQ(SetNodeInteger(nodeMap, "Height", 240), S_OK);
    ASSERT_EQ(SetNodeEnumString(nodeMap, "PixelFormat", "BGRA8Packed"), S_OK);
    ASSERT_EQ(m_camera->StartAcquisition(), S_OK);
    // Twelve results out of ten buffers are possible only if rejected frames have their buffers
    // queued again.
    ASSERT_TRUE(Eventually([&] { return State().resultsFilled >= 12; })) << "buffers keep circulating";
    m_camera->StopAcquisition();
    m_camera->ReleaseAcquisition();
    EXPECT_TRUE(m_first.Frames().empty());
}

TEST_F(AcquisitionTest, FailedPreparationLeavesNothingBehind) {
    struct Case {
        const char* failure;
        std::function<void(const std::string& camera)> inject;
    };
    // The first case has memory for five frames of 640 x 480, so registration breaks off with some
    // buffers already registered. The second fails later, when a buffer is queued.
    const Case cases[] = {
        {"registration out of memory",
         [](const std::string& camera) { veltotest::SetRegistrationMemoryLimit(camera, 5 * 640 * 480); }},
        {"queueing fails",
         [](const std::string& camera) {
             veltotest::InjectFault(
                 {.target = "IStreamGrabber::QueueBuffer", .scope = camera, .description = "Queue full", .count = 1});
         }},
    };
    Open({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        c.inject(FullName(m_spec));
        EXPECT_EQ(m_camera->PrepareAcquisition(), E_FAIL);
        EXPECT_EQ(State().buffersRegistered, 0);
        // Compared with each other instead of with a fixed number, because both counts grow over
        // the cases.
        EXPECT_EQ(State().grabsFinished, State().grabsPrepared) << "no grab is left prepared";
        // The next preparation needs the memory limit lifted as well as the queueing fault.
        veltotest::ClearFaults();
        // The grab and the registrations of the failed attempt are gone: a new one starts clean.
        ASSERT_EQ(m_camera->PrepareAcquisition(), S_OK);
        ASSERT_EQ(m_camera->StartAcquisition(), S_OK);
        const size_t before = m_first.Frames().size();
        EXPECT_TRUE(m_first.WaitForFrames(before + 3, 5000));
        m_camera->StopAcquisition();
        m_camera->ReleaseAcquisition();
    }
}

TEST_F(AcquisitionTest, ReleaseWaitsForACallbackHoweverLongItKeepsTheThread) {
    const CameraSpec described;
    HeldFirstFrame held(FullName(described));
    Load(Description({described}));
    CQuorinCamera camera;
    ASSERT_EQ(Select(camera, 0), S_OK);
    camera.AddSampleCallback(&held);
    ASSERT_EQ(camera.PrepareAcquisition(), S_OK);
    ASSERT_EQ(camera.StartAcquisition(), S_OK);
    ASSERT_EQ(WaitForSingleObject(held.m_entered.get(), 5000), WAIT_OBJECT_0);
    // The stop returns while the callback still sits in its frame; it is the release that has to
    // wait.
    camera.StopAcquisition();

    UniqueHandle released(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // Runs on a thread of its own, because the release blocks until the test lets the callback go
    // on.
    std::thread release([&] {
        camera.ReleaseAcquisition();
        SetEvent(released.get());
    });
    EXPECT_EQ(WaitForSingleObject(released.get(), 200), DWORD(WAIT_TIMEOUT)) << "released under a held frame";
    SetEvent(held.m_goOn.get());
    release.join();
    // The buffers were given back only after the callback had read its frame.
    EXPECT_TRUE(held.m_returned);
    // All buffers were still registered when the callback resumed, so its copy came from valid
    // memory.
    EXPECT_EQ(held.m_registeredAfterHold, kGrabBufferCount);
    EXPECT_EQ(held.m_copy.size(), 640u * 480u);
    EXPECT_EQ(veltotest::GetCameraState(FullName(described)).buffersRegistered, 0);
}

TEST_F(AcquisitionTest, KeptFramesHoldTheirBuffersUntouchedUntilLetGo) {
    KeepingCallback keeping(kGrabBufferCount);
    Open({});
    m_camera->AddSampleCallback(&keeping);
    ASSERT_EQ(m_camera->PrepareAcquisition(), S_OK);
    ASSERT_EQ(m_camera->StartAcquisition(), S_OK);
    // Every buffer kept: the camera has none to fill and loses its frames.
    ASSERT_TRUE(Eventually([&] { return keeping.Kept() == size_t(kGrabBufferCount) && State().framesLost >= 5; }));
    // Both callbacks get the same frames, one per buffer, so m_first stops at ten as well.
    EXPECT_EQ(m_first.Frames().size(), size_t(kGrabBufferCount));
    // Checked while the camera is still making frames, when a write into a kept buffer would show
    // up.
    EXPECT_TRUE(keeping.KeptFramesUnchanged());

    keeping.LetGo();
    // The callback starts keeping again after letting go, so up to ten more frames can follow the
    // first ten. The target of 15 lies within that and is out of reach if the buffers do not
    // return.
    EXPECT_TRUE(m_first.WaitForFrames(kGrabBufferCount + 5, 5000)) << "the buffers went back into the queue";
    m_camera->StopAcquisition();
    m_camera->ReleaseAcquisition();
}

TEST_F(AcquisitionTest, ReleaseTakesBackKeptFramesAndWaitsForOneBeingRead) {
    KeepingCallback keeping(3);
    Open({});
    m_camera->AddSampleCallback(&keeping);
    ASSERT_EQ(m_camera->PrepareAcquisition(), S_OK);
    ASSERT_EQ(m_camera->StartAcquisition(), S_OK);
    ASSERT_TRUE(Eventually([&] { return keeping.Kept() == 3; }));
    m_camera->StopAcquisition();
    // This reference is outside the callback's list, so the withdrawal cannot drop it and the
    // release has to wait for it.
    SharedFrame reading = keeping.TakeOne();
    const std::vector<uint8_t> copy(reading->data, reading->data + reading->Bytes());

    std::atomic<bool> released{false};
    std::thread release([&] {
        m_camera->ReleaseAcquisition();
        released = true;
    });
    // The callbacks are asked to let go while the frame is still being read, so the withdrawal
    // comes before the wait.
    EXPECT_TRUE(Eventually([&] { return keeping.m_withdrawals == 1; }));
    EXPECT_EQ(keeping.Kept(), 0u);
    Sleep(200);
    EXPECT_FALSE(released) << "the buffers were freed while a frame was being read";
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), reading->data));
    // Must come before the join: the release is waiting for this very reference, and joining first
    // would never end.
    reading.reset();
    release.join();
    EXPECT_TRUE(released);
}

TEST_F(AcquisitionTest, FailedDeregistrationDoesNotKeepTheOtherBuffers) {
    Open({});
    ASSERT_EQ(m_camera->PrepareAcquisition(), S_OK);
    // Injected after the preparation and for one call, so that one deregistration is refused and
    // the remaining nine are expected to succeed.
    veltotest::InjectFault({.target = "IStreamGrabber::DeregisterBuffer",
                            .scope = FullName(m_spec),
                            .description = "Deregistration refused",
                            .count = 1});
    m_camera->ReleaseAcquisition();
    // The first buffer stays registered; every other one was tried after it, and the grab finished.
    EXPECT_EQ(State().buffersRegistered, 1);
    EXPECT_EQ(State().grabsFinished, 1u);
}

TEST_F(AcquisitionTest, SoftwareTriggerGivesOneFrameAndKeepsTheTriggerSource) {
    Open({});
    GenApi::INodeMap* nodeMap = NodeMap();
    // A source other than software, so that a trigger that changed it and did not restore it would
    // be noticed below.
    ASSERT_EQ(SetNodeEnumString(nodeMap, "TriggerSource", "Line1"), S_OK);
    ASSERT_EQ(m_camera->SetTriggerMode(1), S_OK);
    EXPECT_TRUE(m_camera->IsTriggerModeOn());
    ASSERT_EQ(m_camera->PrepareAcquisition(), S_OK);
    ASSERT_EQ(m_camera->StartAcquisition(), S_OK);
    Sleep(200);
    EXPECT_TRUE(m_first.Frames().empty()) << "no frame without a trigger";

    m_camera->ExecuteSoftwareTrigger();
    ASSERT_TRUE(m_first.WaitForFrames(1, 5000));
    // Leaves time for a second frame, which one trigger must not produce.
    Sleep(200);
    EXPECT_EQ(m_first.Frames().size(), 1u);
    GenICam::gcstring source;
    EXPECT_EQ(GetNodeEnumString(nodeMap, "TriggerSource", source), S_OK);
    EXPECT_EQ(source, "Line1");

    m_camera->StopAcquisition();
    m_camera->ReleaseAcquisition();
    ASSERT_EQ(m_camera->SetTriggerMode(0), S_OK);
    EXPECT_FALSE(m_camera->IsTriggerModeOn());
}

// A missing TriggerMode node makes setting it E_NOTIMPL and reading it "off", and it does not keep
// the camera from being prepared.
TEST_F(AcquisitionTest, CameraWithoutTriggerMode) {
    Open({.extra = R"("omit": ["TriggerMode"])"});
    EXPECT_EQ(m_camera->SetTriggerMode(1), E_NOTIMPL);
    EXPECT_FALSE(m_camera->IsTriggerModeOn());
    EXPECT_EQ(m_camera->PrepareAcquisition(), S_OK);
    m_camera->ReleaseAcquisition();
}

TEST_F(AcquisitionTest, EveryFrameReachesBothCallbacksInOrderAt200FramesPerSecond) {
    // Readout, link and exposure allow well above 200 frames per second; the limit sets 200.
    Open({.extra = kChunks + R"(, "timing": {"lineTimeNs": 2000, "linkBytesPerSecond": 400000000},
                               "exposure": {"min": 35, "max": 1000000, "value": 1000})"});
    // At 200 frames per second a frame has 5 ms. 480 lines of 2000 ns take 0.96 ms and 307200
    // bytes over the link about 0.77 ms, so the rate limit is what sets the pace.
    ASSERT_EQ(m_camera->SetCameraFormat(kY800, 640, 480, 200), S_OK);
    GenApi::INodeMap* nodeMap = NodeMap();
    double resultingRate = 0;
    ASSERT_EQ(GetNodeFloat(nodeMap, "ResultingFrameRateAbs", &resultingRate), S_OK);
    ASSERT_NEAR(resultingRate, 200.0, 1e-9);
    m_first.ReadFrameCounterFrom(nodeMap);
    m_second.ReadFrameCounterFrom(nodeMap);

    ASSERT_EQ(m_camera->PrepareAcquisition(), S_OK);
    ASSERT_EQ(m_camera->StartAcquisition(), S_OK);
    // 2000 frames take about 10 s at this rate. The second wait is short because m_second receives
    // the same frames.
    ASSERT_TRUE(m_first.WaitForFrames(2000, 30000));
    ASSERT_TRUE(m_second.WaitForFrames(2000, 1000));
    ASSERT_EQ(m_camera->StopAcquisition(), S_OK);
    m_camera->ReleaseAcquisition();

    // Taken after the release, so the totals no longer change and can be compared with the
    // recorded frames.
    const veltotest::CameraState state = State();
    EXPECT_EQ(state.framesLost, 0u) << "the callbacks kept up";
    const std::vector<RecordedFrame> first = m_first.Frames();
    const std::vector<RecordedFrame> second = m_second.Frames();
    EXPECT_EQ(first.size(), state.resultsFilled);
    // An ASSERT, because the loop below indexes both lists with the size of the first.
    ASSERT_EQ(first.size(), second.size());
    EXPECT_GE(first.size(), 2000u);
    for (size_t i = 0; i < first.size(); ++i) {
        ASSERT_EQ(first[i].frameCounter, second[i].frameCounter) << "frame " << i;
        if (i > 0) {
            // Steps of exactly one rule out gaps, repeats and swapped frames; the ASSERT stops at
            // the first break instead of reporting every later frame.
            ASSERT_EQ(first[i].frameCounter, first[i - 1].frameCounter + 1) << "frame " << i;
        }
    }
    std::printf("delivered %zu frames at 200 fps\n", first.size());
}
