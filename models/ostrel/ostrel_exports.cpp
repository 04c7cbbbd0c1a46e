// The entry points of a basic transmitter library (Ostrel or Pemdry).  The
// library's definition (models/ostrel/CMakeLists.txt,
// models/pemdry_traced/CMakeLists.txt) names its build: QUILLON_BUILD_HEADER
// declares the constant QUILLON_BUILD.

#include QUILLON_BUILD_HEADER
#include "models/common/ami_exports.h"
#include "models/ostrel/ostrel_ami.h"

QUILLON_AMI_EXPORTS(BasicTransmitterAmi<QUILLON_BUILD>, Ostrel)
