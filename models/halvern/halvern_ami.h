#pragma once

// The full transmitter's view for the entry points: its nine parameters in
// reading order and its two ports.

#include "models/common/ami_parameter.h"
#include "models/common/ami_traits.h"
#include "models/halvern/halvern.h"

template <const HalvernBuild& B>
struct HalvernAmi : AmiTraits<Halvern, B> {
    static constexpr AmiParameter<Halvern> kParameters[] = {
        AmiInt("PRE", &Halvern::PRE),
        AmiInt("DE", &Halvern::DE),
        AmiInt("VOD", &Halvern::VOD),
        AmiInt("EN_LIMIT", &Halvern::EN_LIMIT),
        AmiInt("EN_DE", &Halvern::EN_DE),
        AmiInt("EN_PRE", &Halvern::EN_PRE),
        AmiText("Corner", &Halvern::Corner),
        AmiDouble("BitRate", &Halvern::BitRate),
        AmiInt("SamplesPerBit", &Halvern::SamplesPerBit),
    };
    static Halvern::Port& InputPort(Halvern& m) { return m.dp1; }
    static Halvern::Port& OutputPort(Halvern& m) { return m.dp2; }
};
