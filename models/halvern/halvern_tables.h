#pragma once

// Constants of the Halvern network: the two swing sets of the swing and
// limiter stage, the taps of the sixteen pre-emphasis stages and the scalar
// settings of the blocks.

namespace HalvernTables {

// Branch k outputs amplitude * tanh(scale * x).
struct SwingPair {
    double scale;
    double amplitude;
};

extern const SwingPair kLinearSwing[4];
extern const SwingPair kLimitingSwing[4];

// Stage p weighs u[n], u[n - S] and u[n - 2S] with c0, c1, c2: c0 is the
// pre-cursor, c1 the main tap and c2 the post-cursor (de-emphasis).
struct StageTaps {
    double c[3];
};
constexpr int kStageCount = 16;

// The process-wide tap table: filled once, under a thread-safe guard, the
// first time any instance sets up its pre-emphasis stage, and only read
// afterwards.
const StageTaps* ProcessTapTable();

constexpr double kBandWidth = 9.2067e9;
constexpr double kSampleRateFactor = 0.5;
constexpr int kBesselOrder = 1;
constexpr int kBesselTaps = 64;
constexpr int kBesselFFTSize = 128;
constexpr double kPEWidthPerUnit = 0.00770916666666667;
constexpr double kPEWidthBase = 0.69102;
constexpr int kJitterLatency = 8;
constexpr double kJitterRJ = 0.0;
constexpr double kJitterDJ = 0.0;
constexpr double kJitterBitRate = 1e10;

}  // namespace HalvernTables
