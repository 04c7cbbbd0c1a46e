#pragma once

#include "models/ostrel/ostrel_build.h"

// The traced build of Pemdry (the Windows Pemdry): the Pemdry_x64 swing pairs
// in the opposite VOD order with positive gains (VOD 0 is the largest swing),
// three-tap pre-emphasis, random jitter, the swing stage wired straight into
// the pre-emphasis filter, and trace lines on standard output.
inline constexpr BasicTransmitterBuild kPemdryTraced = {
    "Pemdry",
    {
        {2.92145, 0.898338},
        {2.92899, 0.864227},
        {3.07015, 0.778072},
        {3.35253, 0.650401},
    },
    8.73882e9,
    0.75,
    1e-13,
    {-0.075, 1.025, -0.075},
    false,  // the swing stage feeds B0 directly
    true,   // trace lines
    &BasicTransmitterB0Store<kPemdryTraced>::Get,
};
