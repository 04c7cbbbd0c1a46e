#pragma once

#include "models/halvern/halvern_build.h"

// The later revision of the full transmitter.
//
// Its swing sets run the other way round: VOD 0 gives the largest swing.  The
// limiting amplitudes are the double products 0.543517 * 1.15,
// 0.475621 * 1.15, 0.382702 * 1.2 and 0.312551 * 1.25; two of them are one
// unit in the last place off the doubles nearest their short decimals, so
// they are written out to 17 digits (0.4592424 and 0.39068875 would be wrong).
//
// Its stage taps are formed from each instance's enables: c0 of PRE part 0 is
// -0.1 - 0.18 * EN_PRE, c2 of DE part 0 is 0 - 0.18 * EN_DE, c1 is 1.1
// everywhere, and stage 0 falls back to the earlier build's stage 0 when
// EN_LIMIT is not 1.
inline constexpr HalvernBuild kHalvernLater = {
    "Halvern",
    {{3.12612, 0.852814}, {3.25214, 0.786989}, {3.53136, 0.684309}, {4.30978, 0.52058}},
    {{157.326, 0.62504455},
     {162.093, 0.54696415},
     {167.899, 0.45924239999999994},
     {171.63, 0.39068875000000003}},
    HalvernConstants::TapRule::kFromEnables,
    {},
    {
        {{-0.1, 0.18}, {-0.33, 0.0}, {-0.37, 0.0}, {-0.42, 0.0}},
        1.1,
        {{0.0, 0.18}, {-0.23, 0.0}, {-0.3, 0.0}, {-0.34, 0.0}},
        {{-0.278032800319572, 1.449042520424153, -0.171009720104581}},
    },
    7.72357e9,
    1e-13,
};
