#pragma once

#include <string>
#include <vector>

namespace quillon_host {

// What the host knows of the six models of this project: their parameters
// (name, kind, default, the range of a selector) and how each model takes
// its rate.  The checks that run after AMI_Init (unread parameters, values
// the model reads differently than written, selectors out of range, the
// rate against the host's timing) all read this one table.  Of any other
// model the host knows nothing.

enum class ModelKind { kUnknown, kTransmitter, kReceiver };

enum class ParameterKind {
    kInteger,  // read from a number, truncated toward zero
    kReal,     // read from a number
    kText,     // read from a string without its first and last character (the quotes)
};

// What a parameter does, where the checks care.
enum class ParameterRole {
    kPlain,
    kSelector,    // picks one input of a multiplexer: 0 to selector_inputs - 1
    kEnable,      // meant as 0 or 1, but enters the model as a whole number
    kBitRate,     // bits per second
    kSampleRate,  // samples per second
    kSamplesPerBit,
};

struct ParameterInfo {
    const char* name;
    ParameterKind kind;
    ParameterRole role;
    double default_value;     // numbers; 0 for a text
    int selector_inputs = 0;  // kSelector: the number of inputs of its multiplexer
    // kEnable: what a value other than 0 and 1 does, after the model's name
    // ("Halvern multiplies PRE by {} ..."), "{}" standing for the value.
    const char* enable_effect = nullptr;
};

struct ModelInfo {
    const char* name;
    ModelKind kind;
    std::vector<ParameterInfo> parameters;  // in the order the model reads them
    // A transmitter's jitter stage and pre-emphasis taps work in fixed
    // samples, whatever its rate parameters say: samples this far apart and
    // this many a bit.  0 for a receiver, which runs at its SampleRate.
    double fixed_sample_interval_s = 0.0;
    int fixed_samples_per_bit = 0;
    // Halvern: its pre-emphasis multiplexer (16 inputs) is driven by
    // EN_LIMIT x (EN_PRE x PRE + 4 x EN_DE x DE), in wrapping 32-bit
    // arithmetic, not by a parameter of its own.
    bool pre_emphasis_stage = false;
};

// The row of the model of this name (spelt as the models spell it), or
// null for any other name.
const ModelInfo* FindModel(const std::string& name);

// The parameter of this name of `model`, or null.
const ParameterInfo* FindParameter(const ModelInfo& model, const std::string& name);

// "Halvern, Ostrel, Pemdry" and "Calvane, Wexmoor, Lindquay".
std::string ModelNames(ModelKind kind);

// The model's parameters in reading order: "SampleRate, EQ, SamplesPerBit, Corner".
std::string ParameterNames(const ModelInfo& model);

// The number of inputs of Halvern's pre-emphasis multiplexer.
constexpr int kPreEmphasisStages = 16;

// Halvern's pre-emphasis stage as the model computes it.
int PreEmphasisStage(int en_limit, int en_pre, int pre, int en_de, int de);

}  // namespace quillon_host
