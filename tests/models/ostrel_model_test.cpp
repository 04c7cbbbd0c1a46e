// The basic transmitter class run in process with each of its builds,
// reading the ports of its blocks: the stored constants to the bit, the
// derived settings, the swing stage, the pre-emphasis filter B0 and its
// process-wide weights, and the two samples of schedule delay.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "models/common/ami_entry.h"
#include "models/ostrel/builds/ostrel.h"
#include "models/ostrel/builds/pemdry_x64.h"
#include "models/ostrel/ostrel.h"
#include "models/ostrel/ostrel_ami.h"
#include "models/pemdry_traced/builds/pemdry_traced.h"
#include "tests/support/model_rig.h"

namespace {

uint64_t Bits(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// A build with three distinct non-zero taps, so that each tap's arrival shows
// in B0's output; used only here, so its B0_Coefficients are first filled by
// this test program.
inline constexpr BasicTransmitterBuild kDistinctTaps = {
    "Ostrel",
    {{3.037452, 0.6705108}, {1.0, 1.0}, {2.0, 0.5}, {0.5, 2.0}},
    6.87939e9,
    0.5,
    0.0,
    {0.25, 0.5, 2.0},
    true,
    false,
    &BasicTransmitterB0Store<kDistinctTaps>::Get,
};

// Set up only by the threaded test below.
inline constexpr BasicTransmitterBuild kFirstSetupInThreads = {
    "Ostrel",
    {{1.0, 1.0}, {1.0, 1.0}, {1.0, 1.0}, {1.0, 1.0}},
    6.87939e9,
    0.75,
    0.0,
    {-0.125, 1.5, -0.375},
    true,
    false,
    &BasicTransmitterB0Store<kFirstSetupInThreads>::Get,
};

// One model with its two port items, taken through Setup and Initialize by
// Start after its configure function has written its parameters.
using OstrelRig = quillon_test::ModelRig<Ostrel, &Ostrel::dp1, &Ostrel::dp2>;

// ------------------------------------------------------------ constants

struct ConstantCase {
    const char* label;
    const BasicTransmitterBuild* build;
    uint64_t swing[8];  // NL1_ARG, NL1_GAIN, ..., NL4_ARG, NL4_GAIN
    uint64_t band_width;
    uint64_t rj;
    uint64_t taps[3];
    double pe_width;
};

// Bit patterns of the doubles the device's constant tables give, taken from
// their decimal texts by an independent conversion.
const ConstantCase kConstantCases[] = {
    {"Ostrel",
     &kOstrel,
     {0x40090b2745bf26f3, 0x3fe6d5dd16c6ebe3, 0x4007e1c2e33eff1a, 0x3fe70a99eca5b029,
      0x40084cb3a2595bbc, 0x3fe574d310b3ac6b, 0x400b0c122749f0e5, 0x3fe1d165831197d8},
     0x41f9a0b293000000,
     0x3d3c25c268497682,
     {0xbf9999999999999a, 0x3ff0cccccccccccd, 0x8000000000000000},
     50.0},
    {"Pemdry_x64",
     &kPemdryX64,
     {0x400ad1fb3fa6defc, 0xbfe4d015c209246c, 0x40088faacd9e83e4, 0xbfe8e5f7403dddb1,
      0x40076e924f227d03, 0xbfeba7bf61aa3f03, 0x40075f212d773190, 0xbfecbf2f55582129},
     0x420046fe7d000000,
     0x0000000000000000,
     {0x0000000000000000, 0x3ff0000000000000, 0x0000000000000000},
     75.0},
    {"Pemdry traced",
     &kPemdryTraced,
     {0x40075f212d773190, 0x3fecbf2f55582129, 0x40076e924f227d03, 0x3feba7bf61aa3f03,
      0x40088faacd9e83e4, 0x3fe8e5f7403dddb1, 0x400ad1fb3fa6defc, 0x3fe4d015c209246c},
     0x420046fe7d000000,
     0x3d3c25c268497682,
     {0xbfb3333333333333, 0x3ff0666666666666, 0xbfb3333333333333},
     75.0},
};

TEST(BasicTransmitterConstants, StoredDoublesMatchTheTablesBitForBit) {
    for (const ConstantCase& c : kConstantCases) {
        SCOPED_TRACE(c.label);
        OstrelRig net(*c.build);
        net.Start();
        ASSERT_TRUE(net.setup_ok);
        const Ostrel::Subnetwork_Subnetwork1& n1 = net->Subnetwork1;
        const double swing[8] = {n1.NL1_ARG, n1.NL1_GAIN, n1.NL2_ARG, n1.NL2_GAIN,
                                 n1.NL3_ARG, n1.NL3_GAIN, n1.NL4_ARG, n1.NL4_GAIN};
        const double gains[8] = {n1.GI0.m_Gain, n1.GF0.m_Gain, n1.GI1.m_Gain, n1.GF1.m_Gain,
                                 n1.GI2.m_Gain, n1.GF2.m_Gain, n1.GI3.m_Gain, n1.GF3.m_Gain};
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(Bits(swing[k]), c.swing[k]) << "swing value " << k;
            EXPECT_EQ(Bits(gains[k]), c.swing[k]) << "gain block " << k;
        }
        EXPECT_EQ(Bits(net->Band_width), c.band_width);
        EXPECT_EQ(Bits(net->B2.Bandwidth), c.band_width);
        EXPECT_EQ(Bits(net->Subnetwork2.J2.RJ), c.rj);
        const QuillonModelBuilder::BlindFFE& b0 = net->Subnetwork2.B0;
        ASSERT_EQ(b0.Coefficients.NumElements(), 3u);
        const BasicTransmitterB0Coefficients& shared = c.build->sharedB0Coefficients();
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(Bits(b0.Coefficients.GetBuffer()[k]), c.taps[k]) << "tap c" << k;
            EXPECT_EQ(Bits(shared.values[k]), c.taps[k]) << "B0_Coefficients " << k;
        }
        EXPECT_EQ(net->Subnetwork2.PE_width, c.pe_width);
        EXPECT_EQ(b0.SamplesPerBit, static_cast<int>(c.pe_width));
    }
}

// The five Ostrel swing values that lie one unit in the last place above the
// double nearest to their seven-digit decimals.
TEST(BasicTransmitterConstants, FiveOstrelSwingValuesSitOneUlpAboveTheirShortDecimals) {
    const Ostrel m(kOstrel);
    const Ostrel::Subnetwork_Subnetwork1& n1 = m.Subnetwork1;
    EXPECT_EQ(Bits(n1.NL1_ARG), Bits(3.130446) + 1);
    EXPECT_EQ(Bits(n1.NL1_GAIN), Bits(0.7136064) + 1);
    EXPECT_EQ(Bits(n1.NL2_ARG), Bits(2.985235) + 1);
    EXPECT_EQ(Bits(n1.NL2_GAIN), Bits(0.7200441) + 1);
    EXPECT_EQ(Bits(n1.NL3_GAIN), Bits(0.6705108) + 1);
    EXPECT_EQ(Bits(n1.NL3_ARG), Bits(3.037452));
    EXPECT_EQ(Bits(n1.NL4_ARG), Bits(3.380894));
    EXPECT_EQ(Bits(n1.NL4_GAIN), Bits(0.5568111));
    EXPECT_TRUE(std::signbit(kOstrel.taps[2]));
    EXPECT_FALSE(std::signbit(kPemdryX64.taps[0]));
    EXPECT_FALSE(std::signbit(kPemdryX64.taps[2]));
}

// ------------------------------------------------------- derived settings

TEST(OstrelSetup, DefaultsAndWhatSamplesPerBitAndBitRateReach) {
    struct Case {
        const char* label;
        int samples_per_bit;
        double bit_rate;
        double sample_rate;
    };
    const Case cases[] = {
        {"defaults", 100, 1e10, 5e11},
        {"SamplesPerBit 50", 50, 1e10, 2.5e11},
        {"BitRate 2.5e10", 100, 2.5e10, 1.25e12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        OstrelRig net(kOstrel, [&](Ostrel& m) {
            m.SamplesPerBit = c.samples_per_bit;
            m.BitRate = c.bit_rate;
        });
        net.Start();
        ASSERT_TRUE(net.setup_ok);
        ASSERT_TRUE(net.initialize_ok);
        const Ostrel& m = *net;
        EXPECT_EQ(m.SampleRate, c.sample_rate);
        EXPECT_EQ(m.B2.SampleRate, c.sample_rate);
        EXPECT_EQ(m.B2.BesselOrder, 1);
        EXPECT_EQ(m.B2.NumTaps, 64);
        EXPECT_EQ(m.B2.FFTSize, 128);
        // Neither parameter reaches the pre-emphasis stage or the jitter.
        EXPECT_EQ(m.Subnetwork2.PE_width, 50.0);
        EXPECT_EQ(m.Subnetwork2.J2.SamplesPerBit, 100);
        EXPECT_EQ(m.Subnetwork2.J2.SampleInterval, 1e-12);
        EXPECT_EQ(m.Subnetwork2.J2.Latency, 8);
        EXPECT_EQ(m.Subnetwork2.J2.DJ, 0.0);
        EXPECT_EQ(m.Subnetwork2.M9.input.GetSize(), 1u);
        EXPECT_EQ(m.Subnetwork2.input_output.output.GetSize(), 1u);
        EXPECT_EQ(m.Subnetwork1.M9.input.GetSize(), 4u);
        EXPECT_EQ(m.Subnetwork1.dp1_output.output.GetSize(), 4u);
        EXPECT_EQ(m.Subnetwork2.B0.m_iDelayLineLength, 150u);
    }
}

TEST(OstrelSetup, DefaultCornerIsTyp) {
    const Ostrel m(kOstrel);
    EXPECT_STREQ(m.Corner, "Typ");
    EXPECT_EQ(m.VOD, 0);
    EXPECT_EQ(m.BitRate, 1e10);
    EXPECT_EQ(m.SamplesPerBit, 100);
}

TEST(OstrelSetup, SampleRateNotPositiveFailsSetup) {
    for (double bit_rate : {0.0, -1e10}) {
        SCOPED_TRACE(bit_rate);
        testing::internal::CaptureStderr();
        OstrelRig net(kOstrel, [&](Ostrel& m) { m.BitRate = bit_rate; });
        net.Start();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(net.setup_ok);
        EXPECT_NE(err.find("SampleRate must be >0"), std::string::npos) << err;
    }
}

// ------------------------------------------------------------ swing stage

TEST(OstrelSwing, BranchVGivesGainTimesTanhOfArgTimesX) {
    struct Case {
        const char* label;
        const BasicTransmitterBuild* build;
        int vod;
        double arg, gain;  // hex forms of the table's doubles
    };
    const Case cases[] = {
        {"Ostrel VOD 0", &kOstrel, 0, 0x1.90b2745bf26f3p+1, 0x1.6d5dd16c6ebe3p-1},
        {"Ostrel VOD 1", &kOstrel, 1, 0x1.7e1c2e33eff1ap+1, 0x1.70a99eca5b029p-1},
        {"Ostrel VOD 2", &kOstrel, 2, 0x1.84cb3a2595bbcp+1, 0x1.574d310b3ac6bp-1},
        {"Ostrel VOD 3", &kOstrel, 3, 0x1.b0c122749f0e5p+1, 0x1.1d165831197d8p-1},
        {"Pemdry VOD 0", &kPemdryX64, 0, 0x1.ad1fb3fa6defcp+1, -0x1.4d015c209246cp-1},
        {"Pemdry VOD 1", &kPemdryX64, 1, 0x1.88faacd9e83e4p+1, -0x1.8e5f7403dddb1p-1},
        {"Pemdry VOD 2", &kPemdryX64, 2, 0x1.76e924f227d03p+1, -0x1.ba7bf61aa3f03p-1},
        {"Pemdry VOD 3", &kPemdryX64, 3, 0x1.75f212d773190p+1, -0x1.cbf2f55582129p-1},
        {"traced VOD 0", &kPemdryTraced, 0, 0x1.75f212d773190p+1, 0x1.cbf2f55582129p-1},
        {"traced VOD 1", &kPemdryTraced, 1, 0x1.76e924f227d03p+1, 0x1.ba7bf61aa3f03p-1},
        {"traced VOD 2", &kPemdryTraced, 2, 0x1.88faacd9e83e4p+1, 0x1.8e5f7403dddb1p-1},
        {"traced VOD 3", &kPemdryTraced, 3, 0x1.ad1fb3fa6defcp+1, 0x1.4d015c209246cp-1},
    };
    const double inputs[] = {1.0, -0.4, 0.05, 3.0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        OstrelRig net(*c.build, [&](Ostrel& m) { m.VOD = c.vod; });
        ASSERT_TRUE(net.Start());
        for (double x : inputs) {
            // The multiplexer fires before the branches: it passes this
            // sample's branch value in the next call.
            net.Step(x);
            net.Step(0.0);
            EXPECT_EQ(Bits(net->Subnetwork1.M9.output[0]), Bits(c.gain * std::tanh(c.arg * x)))
                << "x = " << x;
        }
    }
}

TEST(OstrelSwing, Vod2AtInputOneGivesTheTableProduct) {
    OstrelRig net(kOstrel, [](Ostrel& m) { m.VOD = 2; });
    ASSERT_TRUE(net.Start());
    net.Step(1.0);
    net.Step(1.0);
    EXPECT_EQ(Bits(net->Subnetwork1.M9.output[0]), Bits(0.6705108000000001 * std::tanh(3.037452)));
}

// ----------------------------------------------------- pre-emphasis and delay

// The input of B0 at call n is the branch-v swing of x[n - 2], with 0.0 for
// the two calls before any swing value has arrived; B0 weighs it and the
// samples P and 2P calls older, summed from c0 up from 0.0.
std::vector<double> ReferenceB0Output(const std::vector<double>& x, double arg, double gain,
                                      const double (&c)[3], size_t spacing) {
    std::vector<double> u(x.size(), 0.0), y(x.size());
    for (size_t n = 2; n < x.size(); ++n) u[n] = gain * std::tanh(arg * x[n - 2]);
    for (size_t n = 0; n < x.size(); ++n) {
        double sum = 0.0;
        for (size_t k = 0; k < 3; ++k) {
            const double item = n >= k * spacing ? u[n - k * spacing] : 0.0;
            sum = sum + item * c[k];
        }
        y[n] = sum;
    }
    return y;
}

TEST(OstrelPreEmphasis, B0OutputMatchesAnIndependentReferenceBitForBit) {
    struct Case {
        const char* label;
        const BasicTransmitterBuild* build;
        int vod;
        double arg, gain;
        double taps[3];
        size_t spacing;
    };
    const Case cases[] = {
        {"Ostrel VOD 0",
         &kOstrel,
         0,
         0x1.90b2745bf26f3p+1,
         0x1.6d5dd16c6ebe3p-1,
         {-0x1.999999999999ap-6, 0x1.0cccccccccccdp+0, -0.0},
         50},
        {"Ostrel VOD 2",
         &kOstrel,
         2,
         0x1.84cb3a2595bbcp+1,
         0x1.574d310b3ac6bp-1,
         {-0x1.999999999999ap-6, 0x1.0cccccccccccdp+0, -0.0},
         50},
        {"Pemdry VOD 3",
         &kPemdryX64,
         3,
         0x1.75f212d773190p+1,
         -0x1.cbf2f55582129p-1,
         {0.0, 1.0, 0.0},
         75},
        {"distinct taps", &kDistinctTaps, 0, 3.037452, 0.6705108, {0.25, 0.5, 2.0}, 50},
        {"traced VOD 0",
         &kPemdryTraced,
         0,
         0x1.75f212d773190p+1,
         0x1.cbf2f55582129p-1,
         {-0x1.3333333333333p-4, 0x1.0666666666666p+0, -0x1.3333333333333p-4},
         75},
        {"traced VOD 3",
         &kPemdryTraced,
         3,
         0x1.ad1fb3fa6defcp+1,
         0x1.4d015c209246cp-1,
         {-0x1.3333333333333p-4, 0x1.0666666666666p+0, -0x1.3333333333333p-4},
         75},
    };
    // Non-zero from the first call, so that the first two items B0 reads
    // (which no block has written yet) would show if they were not 0.0.
    std::vector<double> x(700);
    for (size_t n = 0; n < x.size(); ++n) x[n] = 0.6 * std::sin(0.37 * n + 0.5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        OstrelRig net(*c.build, [&](Ostrel& m) { m.VOD = c.vod; });
        ASSERT_TRUE(net.Start());
        const std::vector<double> expected = ReferenceB0Output(x, c.arg, c.gain, c.taps, c.spacing);
        for (size_t n = 0; n < x.size(); ++n) {
            net.Step(x[n]);
            ASSERT_EQ(Bits(net->Subnetwork2.B0.output[0]), Bits(expected[n])) << "call " << n;
        }
    }
}

TEST(OstrelPreEmphasis, ImpulseReachesEachTapTwoCallsLateAndOneSpacingApart) {
    const size_t kImpulseAt = 7;
    const double g = 0.6705108 * std::tanh(3.037452);  // kDistinctTaps, branch 0
    OstrelRig net(kDistinctTaps);
    ASSERT_TRUE(net.Start());
    for (size_t n = 0; n < 260; ++n) {
        net.Step(n == kImpulseAt ? 1.0 : 0.0);
        const double out = net->Subnetwork2.B0.output[0];
        if (n == kImpulseAt + 2) {
            EXPECT_EQ(out, 0.25 * g) << n;
        } else if (n == kImpulseAt + 2 + 50) {
            EXPECT_EQ(out, 0.5 * g) << n;
        } else if (n == kImpulseAt + 2 + 100) {
            EXPECT_EQ(out, 2.0 * g) << n;
        } else {
            EXPECT_EQ(out, 0.0) << n;
        }
    }
}

TEST(OstrelPreEmphasis, OstrelB0PassesAHeldInputWithGain1025) {
    OstrelRig net(kOstrel, [](Ostrel& m) { m.VOD = 1; });
    ASSERT_TRUE(net.Start());
    const double x = 0.35;
    for (int n = 0; n < 110; ++n) net.Step(x);
    const double g = 0x1.70a99eca5b029p-1 * std::tanh(0x1.7e1c2e33eff1ap+1 * x);
    const double out = net->Subnetwork2.B0.output[0];
    EXPECT_EQ(Bits(out), Bits(0.0 + g * -0.025 + g * 1.05 + g * -0.0));
    constexpr double kTapSumTol = 4e-16;  // -0.025 + 1.05 is 1.025 to a few ulp of g
    EXPECT_NEAR(out, 1.025 * g, kTapSumTol);
}

TEST(PemdryTraced, B0PassesAHeldInputWithGain0875) {
    OstrelRig net(kPemdryTraced);
    ASSERT_TRUE(net.Start());
    const double x = -0.2;
    for (int n = 0; n < 160; ++n) net.Step(x);
    const double g = 0.898338 * std::tanh(2.92145 * x);
    const double out = net->Subnetwork2.B0.output[0];
    EXPECT_EQ(Bits(out), Bits(0.0 + g * -0.075 + g * 1.025 + g * -0.075));
    constexpr double kTapSumTol = 4e-16;  // the three taps sum to 0.875 to a few ulp of g
    EXPECT_NEAR(out, 0.875 * g, kTapSumTol);
}

// The swing multiplexer feeds B0 directly: 26 connections, the fork built but
// never sized or attached.
TEST(PemdryTraced, SwingStageFeedsB0WithoutTheFork) {
    testing::internal::CaptureStdout();
    {
        OstrelRig net(kPemdryTraced);
        ASSERT_TRUE(net.Start());
        const Ostrel& m = *net;
        EXPECT_EQ(m.m_pBuffer_Subnetwork2_input_output_output_0__To_Subnetwork2_B0_input, nullptr);
        EXPECT_EQ(m.m_pBuffer_Subnetwork1_M9_output_To_Subnetwork2_input_output_input, nullptr);
        const double* direct = m.m_pBuffer_Subnetwork1_M9_output_To_Subnetwork2_B0_input;
        ASSERT_NE(direct, nullptr);
        EXPECT_EQ(m.Subnetwork1.M9.output.GetBufferMemory(), direct);
        EXPECT_EQ(m.Subnetwork2.B0.input.GetBufferMemory(), direct);
        EXPECT_EQ(m.Subnetwork2.input_output.output.GetSize(), 0u);
        EXPECT_EQ(m.Subnetwork2.input_output.input.GetBufferMemory(), nullptr);
        EXPECT_EQ(m.Subnetwork2.M9.input.GetSize(), 1u);
    }
    testing::internal::GetCapturedStdout();
    // The builds with the fork never use the direct connection.
    OstrelRig ostrel(kOstrel);
    ASSERT_TRUE(ostrel.Start());
    EXPECT_EQ(ostrel->m_pBuffer_Subnetwork1_M9_output_To_Subnetwork2_B0_input, nullptr);
    EXPECT_NE(ostrel->m_pBuffer_Subnetwork1_M9_output_To_Subnetwork2_input_output_input, nullptr);
}

TEST(PemdryX64, B0IsAPureDelayOf75AndJitterAddsNone) {
    OstrelRig net(kPemdryX64, [](Ostrel& m) { m.VOD = 2; });
    ASSERT_TRUE(net.Start());
    const size_t n_calls = 900;
    std::vector<double> b0_in(n_calls), b0_out(n_calls), j2_in(n_calls), j2_out(n_calls);
    for (size_t n = 0; n < n_calls; ++n) {
        // A bit pattern with sign changes, so that the jitter block tracks
        // bit phases and would draw if it had any jitter to add.
        net.Step(((n / 100) % 3 == 1 ? -0.5 : 0.5) + 0.01 * std::sin(0.1 * n));
        // B0's input item was overwritten after B0 fired; its newest delay
        // line entry is what it read.
        b0_in[n] = net->Subnetwork1.M9.output[0];
        b0_out[n] = net->Subnetwork2.B0.output[0];
        j2_in[n] = net->Subnetwork2.J2.Input[0];
        j2_out[n] = net->Subnetwork2.J2.Output[0];
        ASSERT_EQ(net->Subnetwork2.J2.m_dJitter, 0.0) << "call " << n;
    }
    for (size_t n = 0; n < n_calls; ++n) {
        // B0 reads at call n what the swing multiplexer wrote at call n - 1.
        const double read_75_ago = n >= 76 ? b0_in[n - 76] : 0.0;
        ASSERT_EQ(Bits(b0_out[n]), Bits(read_75_ago)) << "call " << n;
        // The jitter block samples at the nominal time of the input eight
        // calls old; its interpolation may start from the far end of the
        // interval, which rounds to within an ulp of that input.
        constexpr double kInterpTol = 1e-15;
        const double jitter_in_8_ago = n >= 8 ? j2_in[n - 8] : 0.0;
        ASSERT_NEAR(j2_out[n], jitter_in_8_ago, kInterpTol) << "call " << n;
    }
    EXPECT_EQ(net->Subnetwork2.J2.m_dJitter, 0.0);
}

// ---------------------------------------------------------- B0_Coefficients

TEST(BasicTransmitterB0Coefficients, SecondInstanceReusesTheFilledWeights) {
    OstrelRig first(kOstrel);
    first.Start();
    ASSERT_TRUE(first.setup_ok);
    const BasicTransmitterB0Coefficients* storage = &kOstrel.sharedB0Coefficients();
    EXPECT_EQ(BasicTransmitterB0Store<kOstrel>::fills.load(), 1);
    OstrelRig second(kOstrel, [](Ostrel& m) { m.VOD = 3; });
    second.Start();
    ASSERT_TRUE(second.setup_ok);
    EXPECT_EQ(BasicTransmitterB0Store<kOstrel>::fills.load(), 1);
    EXPECT_EQ(&kOstrel.sharedB0Coefficients(), storage);
    EXPECT_EQ(std::memcmp(second->Subnetwork2.B0.Coefficients.GetBuffer(), storage->values,
                          sizeof storage->values),
              0);
    // Each build keeps its own weights in the same process.
    OstrelRig pemdry(kPemdryX64);
    ASSERT_TRUE(pemdry.Start());
    EXPECT_NE(&kPemdryX64.sharedB0Coefficients(), storage);
    EXPECT_EQ(pemdry->Subnetwork2.B0.Coefficients.GetBuffer()[1], 1.0);
    EXPECT_EQ(Bits(second->Subnetwork2.B0.Coefficients.GetBuffer()[2]), 0x8000000000000000u);
}

TEST(BasicTransmitterB0Coefficients, ConcurrentFirstSetupsFillThemOnce) {
    ASSERT_EQ(BasicTransmitterB0Store<kFirstSetupInThreads>::fills.load(), 0)
        << "another test set this build up first";
    constexpr int kThreads = 8;
    std::vector<std::unique_ptr<Ostrel>> models;
    for (int t = 0; t < kThreads; ++t)
        models.push_back(std::make_unique<Ostrel>(kFirstSetupInThreads));
    std::atomic<int> waiting{kThreads};
    std::vector<char> ok(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) {
            }
            ok[t] = models[t]->Setup();
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(BasicTransmitterB0Store<kFirstSetupInThreads>::fills.load(), 1);
    const double expected[3] = {-0.125, 1.5, -0.375};
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_TRUE(ok[t]) << t;
        EXPECT_EQ(std::memcmp(models[t]->Subnetwork2.B0.Coefficients.GetBuffer(), expected,
                              sizeof expected),
                  0)
            << t;
    }
}

// ------------------------------------------------------------- life cycle

TEST(OstrelLifeCycle, InitializeAgainAndFinalizeReleaseEveryConnection) {
    OstrelRig net(kOstrel);
    ASSERT_TRUE(net.Start());
    const double* first_item = net->m_pBuffer_Subnetwork2_B0_output_To_Subnetwork2_M9_input_0_;
    ASSERT_NE(first_item, nullptr);
    EXPECT_TRUE(net->Initialize());  // frees the old items first (checked by the sanitizer build)
    EXPECT_NE(net->m_pBuffer_Subnetwork2_B0_output_To_Subnetwork2_M9_input_0_, nullptr);
    EXPECT_TRUE(net->Finalize());
    EXPECT_EQ(net->m_pBuffer_dp1_To_Subnetwork1_dp1_output_input, nullptr);
    EXPECT_EQ(net->m_pBuffer_Subnetwork1_M9_output_To_Subnetwork2_input_output_input, nullptr);
    EXPECT_EQ(net->m_pBuffer_Subnetwork2_M9_output_To_Subnetwork2_J2_Input, nullptr);
    EXPECT_TRUE(net->Initialize());
}

TEST(OstrelLifeCycle, ModelWithoutSetupRefusesToInitializeAndStillReleases) {
    Ostrel m(kOstrel);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(m.Initialize());  // the buses have no ports yet
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(m.m_pBuffer_Subnetwork1_GF0_output_To_Subnetwork1_M9_input_0_, nullptr);
    m.DeleteBuffers();
    EXPECT_EQ(m.m_pBuffer_dp1_To_Subnetwork1_dp1_output_input, nullptr);
}

TEST(OstrelLifeCycle, VodOutsideTheBranchesFailsEveryRun) {
    for (int vod : {4, -1}) {
        SCOPED_TRACE(vod);
        OstrelRig net(kOstrel, [&](Ostrel& m) { m.VOD = vod; });
        ASSERT_TRUE(net.Start());
        testing::internal::CaptureStderr();
        for (int n = 0; n < 3; ++n) {
            EXPECT_FALSE(net.Fire(0.5));
        }
        testing::internal::GetCapturedStderr();
    }
}

// ------------------------------------------------------------ entry points

// The entry points as the libraries instantiate them, run in process so that
// the sentences AMI_GetWave keeps with the instance can be read.
template <class Traits>
struct EntryPoints {
    using Container = AMIContainer<Ostrel>;
    Container* Init(const char* parameters, long* result) {
        void* handle = nullptr;
        char* msg = nullptr;
        *result = QuillonAmi::Init<Traits>(1e-12, 1e-10, parameters, &handle, &msg);
        return static_cast<Container*>(handle);
    }
    long GetWave(Container* c, std::vector<double>& wave) {
        std::vector<double> clock(wave.size() + 1);
        return QuillonAmi::GetWave<Traits>(wave.data(), static_cast<long>(wave.size()),
                                           clock.data(), c);
    }
    long Close(Container* c) { return QuillonAmi::Close<Traits>(c); }
};

TEST(OstrelEntryPoints, TracedBuildStarsEachRunSentence) {
    EntryPoints<BasicTransmitterAmi<kPemdryTraced>> entry;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    long result = 0;
    auto* c = entry.Init("(Pemdry (VOD 4))", &result);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(result, 1);
    const std::string after_init = c->sMessage;
    for (int call = 1; call <= 3; ++call) {
        std::vector<double> wave = {0.5, -0.5};
        EXPECT_EQ(entry.GetWave(c, wave), 0);
        std::string expected = after_init;
        for (int k = 0; k < call; ++k) expected += "****Error occurred in Pemdry::Run(). ";
        EXPECT_EQ(c->sMessage, expected);
    }
    EXPECT_EQ(entry.Close(c), 1);
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
}

TEST(OstrelEntryPoints, UntracedBuildsWriteNothingOnStandardOutput) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        EntryPoints<BasicTransmitterAmi<kOstrel>> entry;
        long result = 0;
        auto* c = entry.Init("(Ostrel (VOD 4))", &result);
        std::vector<double> wave = {0.5, -0.5};
        EXPECT_EQ(entry.GetWave(c, wave), 0);
        const std::string run = "Error occurred in Ostrel::Run(). ";  // no asterisks
        ASSERT_GE(c->sMessage.size(), run.size() + 1);
        EXPECT_EQ(c->sMessage.substr(c->sMessage.size() - run.size() - 1), " " + run);
        entry.Close(c);
    }
    {
        EntryPoints<BasicTransmitterAmi<kPemdryX64>> entry;
        long result = 0;
        auto* c = entry.Init("", &result);
        std::vector<double> wave(500, 0.25);
        EXPECT_EQ(entry.GetWave(c, wave), 1);
        entry.Close(c);
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
