// The route table: for every pair of layouts the library converts, the primitives its chain runs,
// in order, and which kernel each of them is at every dispatch level. A golden copy in the tests
// shows any change of route in a diff.
#pragma once

#include <string>

namespace routes {

// One line per pair of format groups (aliases share their group's line), found by running each
// conversion on a small frame and recording the primitives it calls. Runs conversions with the
// dispatch level held: call it while no other conversion runs in the process.
std::string RouteTable();

}  // namespace routes
