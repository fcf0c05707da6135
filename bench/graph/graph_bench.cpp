// The whole graph end to end: an emulated 1920 x 1200 camera, the module's filter, a conversion
// on the capture pin and the null renderer, without a reference clock. For each configuration it
// finds the highest camera frame rate at which a run of the given length (10 s unless given as
// the first argument) loses no frame, and reports the CPU time of the process per delivered frame
// at that rate (the emulated camera's frame copy included).
//
// A run loses no frame when the camera lost none for want of a queued buffer, the capture pin
// dropped none, and the frames handed to the pin exceed the delivered ones by no more than the
// pin's pipeline holds (one being delivered, one kept).
#include <windows.h>
#include <dshow.h>
#include <wrl/client.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "conversion/formatconverter.h"
#include "platform/velto/veltotest.h"
#include "tests/module/emulatedcameras.h"
#include "tests/module/sourcemodule.h"
#include "tests/support/cominit.h"
#include "tests/support/systemfilters.h"
#include "tests/support/testgraph.h"

using Microsoft::WRL::ComPtr;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1200;
constexpr long long kPipelineDepth = 2;

struct Configuration {
  const char* name;
  const char* pixelFormat;
  int32_t target;  // format index of the connection subtype
};

struct RunResult {
  bool ran = false;
  long long handed = 0;     // frames the camera handed to the pins
  long long delivered = 0;  // samples the capture pin delivered
  long long dropped = 0;
  long long lostByCamera = 0;
  double cpuSeconds = 0;
  double wallSeconds = 0;

  bool NoFrameLost() const {
    return ran && dropped == 0 && lostByCamera == 0 && handed - delivered <= kPipelineDepth;
  }
};

double ProcessCpuSeconds() {
  FILETIME creation, exit, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user);
  auto seconds = [](const FILETIME& time) {
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32 | time.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

struct Counters {
  long long handed, lost;
  long delivered, dropped;
  double cpu;
  ULONGLONG tick;
};

Counters Read(const std::string& camera, IAMDroppedFrames* frames) {
  const veltotest::CameraState state = veltotest::GetCameraState(camera);
  Counters counters = {static_cast<long long>(state.resultsFilled),
                       static_cast<long long>(state.framesLost), 0, 0, ProcessCpuSeconds(),
                       GetTickCount64()};
  frames->GetNumNotDropped(&counters.delivered);
  frames->GetNumDropped(&counters.dropped);
  return counters;
}

RunResult Run(const Configuration& configuration, double frameRate, DWORD seconds) {
  EmulatedCamera camera("QC-1920C", {configuration.pixelFormat});
  camera.width = kWidth;
  camera.height = kHeight;
  camera.frameRate = frameRate;
  // A sensor, link and exposure fast enough that the frame-rate limit alone sets the pace.
  camera.extraJson = R"("timing": {"lineTimeNs": 100, "linkBytesPerSecond": 100000000000},)"
                     R"( "exposure": {"min": 1, "max": 100000, "value": 10})";
  LoadCameras({camera});

  RunResult result;
  TestGraph graph;
  ComPtr<IBaseFilter> source, renderer;
  if (FAILED(graph.Result()) || FAILED(SourceModule::Get().CreateFilter(&source)) ||
      FAILED(CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&renderer))) ||
      FAILED(graph.Add(source.Get(), L"Source")) || FAILED(graph.Add(renderer.Get(), L"Renderer"))) {
    return result;
  }
  ComPtr<IPin> capture;
  source->FindPin(L"Capture", &capture);
  CMediaType wanted;
  CFormatConverter converter;
  converter.BuildMediaType(configuration.target, kWidth, kHeight, frameRate, &wanted, FALSE);
  ComPtr<IPin> input;
  renderer->FindPin(L"In", &input);
  if (!input) {
    ComPtr<IEnumPins> pins;
    renderer->EnumPins(&pins);
    pins->Next(1, &input, nullptr);
  }
  if (FAILED(graph.Graph()->ConnectDirect(capture.Get(), input.Get(), &wanted))) return result;
  ComPtr<IMediaFilter> timing;
  graph.Graph()->QueryInterface(IID_PPV_ARGS(&timing));
  timing->SetSyncSource(nullptr);  // render as soon as samples arrive

  ComPtr<IAMDroppedFrames> frames;
  capture.As(&frames);
  if (FAILED(graph.Run())) return result;
  Sleep(500);  // past the start
  const Counters start = Read(camera.FullName(), frames.Get());
  Sleep(seconds * 1000);
  const Counters end = Read(camera.FullName(), frames.Get());
  graph.Stop();

  result.ran = true;
  result.handed = end.handed - start.handed;
  result.delivered = end.delivered - start.delivered;
  result.dropped = end.dropped - start.dropped;
  result.lostByCamera = end.lost - start.lost;
  result.cpuSeconds = end.cpu - start.cpu;
  result.wallSeconds = (end.tick - start.tick) / 1000.0;
  return result;
}

void Report(const Configuration& configuration, double rate, const RunResult& r) {
  std::printf("  %-22s %7.1f fps: %s  handed %lld, delivered %lld, dropped %lld, lost by camera %lld,"
              " %.0f delivered/s, CPU %.2f ms per delivered frame\n",
              configuration.name, rate, r.NoFrameLost() ? "no loss" : "LOSS   ", r.handed,
              r.delivered, r.dropped, r.lostByCamera, r.delivered / r.wallSeconds,
              r.delivered ? 1000.0 * r.cpuSeconds / r.delivered : 0.0);
  std::fflush(stdout);
}

// Doubles the rate until a run loses frames, then halves the interval between the last rate
// without loss and the first with loss a few times.
void FindHighestRate(const Configuration& configuration, DWORD seconds) {
  double good = 0, bad = 0;
  RunResult best;
  for (double rate = 30; rate <= 3840; rate *= 2) {
    const RunResult r = Run(configuration, rate, seconds);
    Report(configuration, rate, r);
    if (!r.NoFrameLost()) {
      bad = rate;
      break;
    }
    good = rate;
    best = r;
  }
  for (int step = 0; step < 3 && bad > 0 && good > 0; ++step) {
    const double rate = (good + bad) / 2;
    const RunResult r = Run(configuration, rate, seconds);
    Report(configuration, rate, r);
    if (r.NoFrameLost()) {
      good = rate;
      best = r;
    } else {
      bad = rate;
    }
  }
  if (good == 0) {
    std::printf("%s: frames were lost even at 30 fps\n", configuration.name);
  } else {
    std::printf("%s: highest rate without loss over %lu s: %.1f fps, CPU %.2f ms per delivered "
                "frame\n\n",
                configuration.name, seconds, good, 1000.0 * best.cpuSeconds / best.delivered);
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const DWORD seconds = argc > 1 ? static_cast<DWORD>(std::atoi(argv[1])) : 10;
  ScopedComInit com;
  std::printf("graph benchmark: %d x %d, %lu s per run\n", kWidth, kHeight, seconds);
  const Configuration configurations[] = {
      {"BayerRG8 to RGB24", "BayerRG8", kRgb24},
      {"Mono8 to YUY2", "Mono8", kYuy2},
  };
  for (const Configuration& configuration : configurations) FindHighestRate(configuration, seconds);
  ResetCameras();
  return 0;
}
