#pragma once

// The numbers that make one build of the receiver model: its name, the table
// of its sixteen equaliser stages and the rule that sets the jitter block's
// latency from Corner.  Each build is one constant ReceiverBuild in a file of
// its own (builds/); the model class takes the build it runs at
// construction.  Calvane, Wexmoor and Lindquay are all this model under
// their own names.

namespace ReceiverConstants {

// One equaliser stage, H(s) = K * (s - z) / ((s - p1) * (s - p2) * (s - p3)).
// Poles and zero are real roots in rad/s (negative: stable, left half
// plane), stored as the stage receives them, p1, p2, p3.
struct StageRow {
    double gain;      // K, positive in every table
    double poles[3];  // p1, p2, p3
    double zero;      // z
};

constexpr int kStageCount = 16;

// Settings that every build shares.
constexpr int kBesselOrder = 4;
constexpr double kBesselBandwidth = 1e11;  // Hz
constexpr int kBesselTaps = 64;
constexpr int kBesselFFTSize = 128;
constexpr double kJitterRJ = 0.0;  // no jitter: J1 only delays the waveform
constexpr double kJitterDJ = 0.0;

}  // namespace ReceiverConstants

struct ReceiverBuild {
    const char* name;  // model name: parameter paths and message sentences
    // Row k is stage S<k>, the one the multiplexer passes when EQ = k.
    ReceiverConstants::StageRow stages[ReceiverConstants::kStageCount];
    // J1's Latency in samples: latencyTyp when Corner is exactly "Typ" (whole
    // text, case-sensitive), latencyOther for any other Corner.
    int latencyTyp;
    int latencyOther;
};
