// The entry points of a full transmitter library.  The library's definition
// (models/halvern/CMakeLists.txt, models/halvern_later/CMakeLists.txt) names
// its build: QUILLON_BUILD_HEADER declares the constant QUILLON_BUILD.

#include QUILLON_BUILD_HEADER
#include "models/common/ami_exports.h"
#include "models/halvern/halvern_ami.h"

QUILLON_AMI_EXPORTS(HalvernAmi<QUILLON_BUILD>, Halvern)
