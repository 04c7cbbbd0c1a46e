#pragma once

#include <atomic>

// The numbers that make one build of the basic transmitter model: its name,
// swing curves, pre-emphasis taps, output bandwidth and jitter, and the two
// traits of the traced build (no fork in front of the pre-emphasis filter,
// trace lines).  Each build is one constant BasicTransmitterBuild in a file of its own
// (builds/, and models/pemdry_traced/builds/); the model class takes the
// build it runs at construction.

namespace BasicTransmitterConstants {

// Branch k (picked by VOD = k) outputs gain * tanh(arg * x).
struct SwingPair {
    double arg;
    double gain;
};

constexpr int kSwingBranches = 4;
constexpr int kTaps = 3;

// Settings that every build shares.
constexpr double kSampleRateFactor = 0.5;
constexpr double kPEWidthPerUnit = 0.11;
constexpr int kPreEmphasisSamplesPerBit = 100;  // Subnetwork2.SamplesPerBit, never handed down
constexpr int kJitterLatency = 8;
constexpr double kJitterDJ = 0.0;
constexpr double kJitterBitRate = 1e10;
constexpr double kSwingSampleRate = 1e12;  // Subnetwork1.SampleRate
constexpr int kBesselOrder = 1;
constexpr int kBesselTaps = 64;
constexpr int kBesselFFTSize = 128;
constexpr int kCornerCapacity = 100;  // characters of the default Corner array

}  // namespace BasicTransmitterConstants

// B0_Coefficients of one build: its three tap weights, c0 (the newest
// sample's) first, shared by every instance of the build in the process.
struct BasicTransmitterB0Coefficients {
    double values[BasicTransmitterConstants::kTaps];
};

struct BasicTransmitterBuild {
    const char* name;  // model name: parameter paths and message sentences
    BasicTransmitterConstants::SwingPair swing[BasicTransmitterConstants::kSwingBranches];
    double bandWidth;    // Hz, of the output filter B2
    double peWidthBase;  // base b of PE_width = floor(100 * b), the tap spacing of B0
    double jitterRJ;     // s, random jitter of J2
    double taps[BasicTransmitterConstants::kTaps];  // c0, c1, c2 of B0; c0 weighs the newest sample
    // True: the swing stage feeds B0 through the one-output fork
    // Subnetwork2.input_output.  False (traced build): it feeds B0 directly;
    // the fork is built but never sized, connected or fired.
    bool preEmphasisFork;
    // Writes a trace line on standard output at fixed points of the life
    // cycle, and puts "****" in front of the entry points' error sentences.
    bool traced;
    // This build's B0_Coefficients: &BasicTransmitterB0Store<the build>::Get.
    const BasicTransmitterB0Coefficients& (*sharedB0Coefficients)();
};

// Holds a build's B0_Coefficients, filled from its taps by the first call in
// the process under the thread-safe guard of a function-local static.  The
// storage is keyed by the build object, so a process that holds two builds
// gets one set of weights per build.  An unkeyed static would be one object
// for all of them: in a test linking the class, and also across libraries,
// because the loader merges the statics of inline functions that several
// libraries define even when each is loaded RTLD_LOCAL, so the second
// library would run with the weights of the first.
template <const BasicTransmitterBuild& B>
struct BasicTransmitterB0Store {
    // Times the weights were written in this process: 0 before the first
    // Setup of the build, 1 after.
    static inline std::atomic<int> fills{0};

    static const BasicTransmitterB0Coefficients& Get() {
        static const BasicTransmitterB0Coefficients B0_Coefficients = [] {
            fills.fetch_add(1);
            return BasicTransmitterB0Coefficients{{B.taps[0], B.taps[1], B.taps[2]}};
        }();
        return B0_Coefficients;
    }
};
