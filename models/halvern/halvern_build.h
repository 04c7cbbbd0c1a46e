#pragma once

// The numbers that make one build of the full transmitter model: its name,
// its swing sets, its pre-emphasis taps and its scalar settings.  Each build
// is one constant HalvernBuild in a file of its own (builds/); the model
// class takes the build it runs at construction.

namespace HalvernConstants {

// Branch k outputs amplitude * tanh(scale * x).
struct SwingPair {
    double scale;
    double amplitude;
};

// Stage p weighs u[n], u[n - S] and u[n - 2S] with c0, c1, c2: c0 is the
// pre-cursor, c1 the main tap and c2 the post-cursor (de-emphasis).
struct StageTaps {
    double c[3];
};

constexpr int kSwingBranches = 4;
constexpr int kStageCount = 16;

// Settings that every build shares.
constexpr double kSampleRateFactor = 0.5;
constexpr int kBesselOrder = 1;
constexpr int kBesselTaps = 64;
constexpr int kBesselFFTSize = 128;
constexpr double kPEWidthPerUnit = 0.00770916666666667;
constexpr double kPEWidthBase = 0.69102;
constexpr int kJitterLatency = 8;
constexpr double kJitterDJ = 0.0;
constexpr double kJitterBitRate = 1e10;

}  // namespace HalvernConstants

struct HalvernBuild {
    const char* name;  // model name: parameter paths and message sentences
    // Branch k (picked by VOD = k) of the swing stage; the limiting set
    // replaces the linear one when EN_LIMIT is exactly 1.
    HalvernConstants::SwingPair linearSwing[HalvernConstants::kSwingBranches];
    HalvernConstants::SwingPair limitingSwing[HalvernConstants::kSwingBranches];
    // Taps of pre-emphasis stage p = PRE part (p mod 4) + 4 * DE part (p div 4).
    HalvernConstants::StageTaps stageTaps[HalvernConstants::kStageCount];
    double bandWidth;  // Hz, of the output filter B2
    double jitterRJ;   // s, random jitter of J2
};
