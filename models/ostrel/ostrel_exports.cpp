// The entry points of a basic transmitter library.  QUILLON_BUILD names the
// library's build (one of ostrel_builds.h), set by quillon_model_library.

#include "models/common/ami_exports.h"
#include "models/ostrel/ostrel_ami.h"
#include "models/ostrel/ostrel_builds.h"

QUILLON_AMI_EXPORTS(OstrelAmi<QUILLON_BUILD>)
