// The entry points of a receiver library (Calvane, Wexmoor or Lindquay).
// The library's definition (models/calvane/CMakeLists.txt) names its build:
// QUILLON_BUILD_HEADER declares the constant QUILLON_BUILD.

#include QUILLON_BUILD_HEADER
#include "models/calvane/calvane_ami.h"
#include "models/common/ami_exports.h"

QUILLON_AMI_EXPORTS(ReceiverAmi<QUILLON_BUILD>, Calvane)
