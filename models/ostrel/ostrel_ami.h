#pragma once

// The basic transmitter's view for the entry points: its four parameters in
// reading order and its two ports, and for a traced build the "****" in
// front of the error sentences and the two trace lines written once the
// container exists.

#include "models/common/ami_parameter.h"
#include "models/common/ami_traits.h"
#include "models/ostrel/ostrel.h"

template <const BasicTransmitterBuild& B>
struct BasicTransmitterAmi : AmiTraits<Ostrel, B> {
    static constexpr AmiParameter<Ostrel> kParameters[] = {
        AmiInt("VOD", &Ostrel::VOD),
        AmiText("Corner", &Ostrel::Corner),
        AmiDouble("BitRate", &Ostrel::BitRate),
        AmiInt("SamplesPerBit", &Ostrel::SamplesPerBit),
    };
    static Ostrel::Port& InputPort(Ostrel& m) { return m.dp1; }
    static Ostrel::Port& OutputPort(Ostrel& m) { return m.dp2; }

    static constexpr const char* kErrorPrefix =
        B.traced ? "****" : AmiTraits<Ostrel, B>::kErrorPrefix;
    static void AfterContainerCreated(Ostrel&) {
        BasicTransmitterTrace(B, "Stage 16 *******\n");
        BasicTransmitterTrace(B, "Stage 16 *******\n");
    }
};
