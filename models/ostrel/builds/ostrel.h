#pragma once

#include "models/ostrel/ostrel_build.h"

// Ostrel_x64 and the Windows build of Ostrel.
//
// Five swing values sit one unit in the last place above the double nearest
// to their seven-digit decimals (3.130446, 0.7136064, 2.985235, 0.7200441,
// 0.6705108): they are written as the shortest decimals of the stored
// doubles, so the compiler reads back exactly those bits.  c2 is a negative
// zero.
inline constexpr BasicTransmitterBuild kOstrel = {
    "Ostrel",
    {
        {3.1304460000000005, 0.7136064000000001},
        {2.9852350000000003, 0.7200441000000001},
        {3.037452, 0.6705108000000001},
        {3.380894, 0.5568111},
    },
    6.87939e9,
    0.5,
    1e-13,
    {-0.025, 1.05, -0.0},
    true,   // fork in front of B0
    false,  // no trace lines
    &BasicTransmitterB0Store<kOstrel>::Get,
};
