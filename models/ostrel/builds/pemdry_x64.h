#pragma once

#include "models/ostrel/ostrel_build.h"

// Pemdry_x64: the basic transmitter under the name Pemdry.  Its swing gains
// are negative (the branches invert), its pre-emphasis filter is a pure delay
// of one tap spacing (taps 0, 1, 0 with positive zeros) and its jitter
// generator draws no jitter.
inline constexpr BasicTransmitterBuild kPemdryX64 = {
    "Pemdry",
    {
        {3.35253, -0.650401},
        {3.07015, -0.778072},
        {2.92899, -0.864227},
        {2.92145, -0.898338},
    },
    8.73882e9,
    0.75,
    0.0,
    {0.0, 1.0, 0.0},
    true,   // fork in front of B0
    false,  // no trace lines
    &BasicTransmitterB0Store<kPemdryX64>::Get,
};
