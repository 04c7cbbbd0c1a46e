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
constexpr int kPreParts = 4;  // PRE part of stage p: p mod 4
constexpr int kDeParts = 4;   // DE part of stage p: p div 4

// Where a build's stage taps come from.
enum class TapRule {
    kFixedTable,   // stageTaps, the same for every instance
    kFromEnables,  // formed in Setup from the instance's own EN_PRE, EN_DE, EN_LIMIT
};

// One tap of the enable rule: base - perEnable * double(enable).  The enable
// term keeps its sign rules: with base 0 and the enable 0 the tap is +0.0.
struct EnabledTap {
    double base;
    double perEnable;
};

// Stage p's taps under TapRule::kFromEnables: c0 from the PRE part (term in
// EN_PRE), c1 fixed, c2 from the DE part (term in EN_DE).  Stage 0 alone
// takes stage0Unlimited when EN_LIMIT is not 1, the setting in which the
// swing stage runs linear and every PRE/DE combination selects stage 0.
struct EnableTapRule {
    EnabledTap c0[kPreParts];
    double c1;
    EnabledTap c2[kDeParts];
    StageTaps stage0Unlimited;
};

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
    // Taps of pre-emphasis stage p = PRE part (p mod 4) + 4 * DE part (p div 4):
    // the table stageTaps or the rule enableTaps, as tapRule says; the other
    // one is left empty.
    HalvernConstants::TapRule tapRule;
    HalvernConstants::StageTaps stageTaps[HalvernConstants::kStageCount];
    HalvernConstants::EnableTapRule enableTaps;
    double bandWidth;  // Hz, of the output filter B2
    double jitterRJ;   // s, random jitter of J2
};
