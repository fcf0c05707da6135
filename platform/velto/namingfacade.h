// The one place where the older feature names the camera layer reads are derived for cameras that
// follow the current standard naming: nodes of the older names that stand on the current ones, each
// joining a camera's node map only where the camera lacks the name and has what it stands on.
#pragma once

namespace veltoimpl {

// A node-map supplement (see genapiimpl::CXmlNodeMap).
const char* LegacyFeatureNames();

}  // namespace veltoimpl
