#pragma once
// Control of the fake GigE Vision camera that with_fake_gige.sh runs beside a test.

// Whether the test runs beside the fake (through with_fake_gige.sh).
bool BesideFakeGige();
// Asks the script to "stop" or "start" the fake and waits, bounded, until it says it has.
bool ControlFakeGige(const char* request, const char* done);
