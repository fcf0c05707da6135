#pragma once
// One capture from start to summary: the device and camera chosen, the format asked for, the
// graph built to the chosen output, run until a limit, Ctrl+C, the end of the stream or a failure,
// and the output completed whatever ended it.

#include "tools/capture/options.h"

// Prints the progress and the summary. Throws CaptureError for what fails before the capture
// runs; a failure while it runs is reported after the output is completed, with exit status 1.
int RunCapture(const CaptureOptions& options);
