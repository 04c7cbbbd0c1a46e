/*
 * Binds the Halvern class to the AMI parameter layer: each deck parameter name is tied to the
 * Halvern member it fills and to its kind (integer, text or double), and dp1 and dp2 serve as
 * input and output ports.
 */
#pragma once

// The Halvern library's model: its class, name, ports and parameter table.

#include "models/common/ami_parameter.h"
#include "models/halvern/halvern.h"

struct HalvernAmi {
    using Model = Halvern;
    static constexpr const char* kModelName = "Halvern";
    // Each entry reaches its member through a pointer to member. Corner is the one text entry, and
    // it names the owned char buffer that Halvern's constructor allocates.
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

using QuillonAmiModel = HalvernAmi;
