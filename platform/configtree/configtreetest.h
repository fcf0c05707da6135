// Test control of the feature-tree control library: what a test counts and the child windows it
// drives. Never used by the product.
#pragma once

#include <windows.h>

#include <cstdint>

#if defined(QUORIN_CONFIGTREE_BUILD)
#define CONFIGTREE_API extern "C" __declspec(dllexport)
#else
#define CONFIGTREE_API extern "C" __declspec(dllimport)
#endif

namespace configtreetest {

// The window class of a control's own window, a child of the window it was attached to.
inline constexpr wchar_t kViewClass[] = L"QuorinConfigTreeView";

// The control ids of its children.
// clang-format off
enum ChildId : int {
  kTreeId = 1,    // the tree view of categories and features
  kLabelId = 2,   // the selected feature's name, range and unit
  kEditorId = 3,  // the selected feature's editor (edit, drop-down list, check box or button)
  kStatusId = 4,  // the feature's tool tip, or the text of a refused write
};
// clang-format on

}  // namespace configtreetest

// Controls created since the library was loaded, and those not destroyed yet.
CONFIGTREE_API int32_t ConfigTreeControlsCreated();
CONFIGTREE_API int32_t ConfigTreeControlsAlive();
