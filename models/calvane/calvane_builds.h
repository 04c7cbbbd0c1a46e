#pragma once

// Every build of the receiver model; CMake picks one per library.
#include "models/calvane/builds/calvane_later.h"
#include "models/calvane/builds/calvane_x64.h"
#include "models/calvane/builds/lindquay_x64.h"
#include "models/calvane/builds/wexmoor_windows.h"
#include "models/calvane/builds/wexmoor_x64.h"
