#pragma once

// Every build of the basic transmitter model; CMake picks one per library.
#include "models/ostrel/builds/ostrel.h"
#include "models/ostrel/builds/pemdry_x64.h"
#include "models/pemdry_traced/builds/pemdry_traced.h"
