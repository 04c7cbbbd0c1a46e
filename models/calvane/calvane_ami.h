#pragma once

// The receiver's view for the entry points: its four parameters in reading
// order and its two ports.

#include "models/calvane/calvane.h"
#include "models/common/ami_parameter.h"
#include "models/common/ami_traits.h"

template <const ReceiverBuild& B>
struct ReceiverAmi : AmiTraits<Calvane, B> {
    static constexpr AmiParameter<Calvane> kParameters[] = {
        AmiDouble("SampleRate", &Calvane::SampleRate),
        AmiInt("EQ", &Calvane::EQ),
        AmiInt("SamplesPerBit", &Calvane::SamplesPerBit),
        AmiText("Corner", &Calvane::Corner),
    };
    static Calvane::Port& InputPort(Calvane& m) { return m.input; }
    static Calvane::Port& OutputPort(Calvane& m) { return m.output; }
};
