#pragma once

// Every build of the full transmitter model; CMake picks one per library.
#include "models/halvern/builds/halvern_x64.h"
#include "models/halvern_later/halvern_later_build.h"
