// The entry points of a full transmitter library.  QUILLON_BUILD names the
// library's build (one of halvern_builds.h), set by quillon_model_library.

#include "models/common/ami_exports.h"
#include "models/halvern/halvern_ami.h"
#include "models/halvern/halvern_builds.h"

QUILLON_AMI_EXPORTS(HalvernAmi<QUILLON_BUILD>)
