// The entry points of a receiver library (Calvane, Wexmoor or Lindquay).
// QUILLON_BUILD names the library's build (one of calvane_builds.h), set by
// quillon_model_library.

#include "models/calvane/calvane_ami.h"
#include "models/calvane/calvane_builds.h"
#include "models/common/ami_exports.h"

QUILLON_AMI_EXPORTS(CalvaneAmi<QUILLON_BUILD>)
