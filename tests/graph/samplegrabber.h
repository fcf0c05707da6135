#pragma once
// The system's sample grabber as the graph tests use it: it takes one subtype and keeps the latest
// sample for the test to read.

#include <windows.h>
#include <dshow.h>
#include <qedit.h>
#include <wrl/client.h>

#include <cstdint>
#include <vector>

#include "tests/support/testgraph.h"

// A sample grabber in `graph` that accepts only video of `subtype` and buffers samples.
HRESULT AddBufferingGrabber(TestGraph& graph, const GUID& subtype, Microsoft::WRL::ComPtr<IBaseFilter>* filter,
                            Microsoft::WRL::ComPtr<ISampleGrabber>* grabber);

// Polls the grabber until it has buffered a sample, which `bytes` then holds.
bool WaitForGrabbedSample(ISampleGrabber* grabber, std::vector<uint8_t>& bytes, DWORD timeoutMs = 10000);
