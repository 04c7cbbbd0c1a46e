// The block-wise steps of the blocks against their per-sample Run, and the
// filter kernel against a plain loop, at every instruction-set level the
// processor offers.  The steps must give the bits of Run: one instance runs
// sample by sample, a second one the same samples in blocks of uneven sizes
// (single samples, sizes around the sixteen-output passes, more than one
// pass of the block scratch); afterwards both continue with Run, which shows
// that a block leaves the state that as many firings would.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "blocks/bessel_lpf.h"
#include "blocks/blind_ffe.h"
#include "blocks/fir_kernel.h"
#include "blocks/jitter_generator.h"
#include "blocks/sdomain_iir.h"
#include "kernel/trig.h"
#include "tests/single_item_ports.h"
#include "tests/support/noisy_prbs.h"

namespace {

using QuillonModelBuilder::SimdLevel;

const SimdLevel kLevels[] = {SimdLevel::kBaseline, SimdLevel::kAvx2, SimdLevel::kAvx512};
// Block sizes of the block-wise instance, in order.
const size_t kSplits[] = {1, 5, 16, 17, 700, 1024, 1500, 3, 31};
constexpr size_t kTailSamples = 100;  // per-sample firings on both afterwards

std::vector<double> Stimulus() {
    size_t total = kTailSamples;
    for (size_t n : kSplits) total += n;
    return quillon_test::NoisyPrbs(total, 32, 0.01, 99);
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Runs the comparison once per level the processor offers.  make(block,
// in, out) configures and initialises a fresh block whose ports are `in` and
// `out`' items; step(block, x, y, n) is its block-wise step.
template <class Block, class InPort, class OutPort>
void ExpectStepMatchesRun(const std::function<void(Block&)>& make, InPort Block::*in_port,
                          const std::function<OutPort&(Block&)>& out_port,
                          const std::function<void(Block&, const double*, double*, size_t)>& step) {
    const std::vector<double> x = Stimulus();
    for (SimdLevel level : kLevels) {
        if (static_cast<int>(level) > static_cast<int>(QuillonModelBuilder::HighestSimdLevel())) {
            continue;
        }
        SCOPED_TRACE(QuillonModelBuilder::SimdLevelName(level));
        QuillonModelBuilder::CapSimdLevel(level);
        Block per_sample;
        Block blockwise;
        quillon_test::SingleItemPorts<Block> a(per_sample, per_sample.*in_port,
                                               out_port(per_sample));
        quillon_test::SingleItemPorts<Block> b(blockwise, blockwise.*in_port, out_port(blockwise));
        make(per_sample);
        make(blockwise);
        QuillonModelBuilder::CapSimdLevel(SimdLevel::kAvx512);

        std::vector<double> expected(x.size());
        for (size_t n = 0; n < x.size(); ++n) expected[n] = a.Step(x[n]);

        std::vector<double> actual(x.size());
        size_t first = 0;
        for (size_t length : kSplits) {
            // In place, as the models call the steps.
            std::copy(x.begin() + first, x.begin() + first + length, actual.begin() + first);
            step(blockwise, actual.data() + first, actual.data() + first, length);
            first += length;
        }
        for (; first < x.size(); ++first) actual[first] = b.Step(x[first]);

        for (size_t n = 0; n < x.size(); ++n) {
            ASSERT_TRUE(SameBits(expected[n], actual[n]))
                << "sample " << n << ": Run " << expected[n] << ", step " << actual[n];
        }
    }
}

TEST(SpacedFirKernel, EveryLevelGivesThePlainLoopsBits) {
    const std::vector<double> taps = {0.25, -0.5, 1e-3, 0.0, -0.0, 3.0, -7.25, 0.125, 1.0 / 3.0};
    const std::vector<double> signal = quillon_test::NoisyPrbs(3000, 20, 0.3, 5);
    for (size_t stride : {size_t{1}, size_t{69}}) {
        for (size_t count :
             {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{33}, size_t{1000}}) {
            const size_t history = (taps.size() - 1) * stride;
            ASSERT_LE(history + count, signal.size());
            const double* x = signal.data() + history;
            std::vector<double> expected(count);
            for (size_t i = 0; i < count; ++i) {
                double sum = 0.0;
                for (size_t k = 0; k < taps.size(); ++k) {
                    sum = sum + taps[k] * signal[history + i - k * stride];
                }
                expected[i] = sum;
            }
            for (SimdLevel level : kLevels) {
                if (static_cast<int>(level) >
                    static_cast<int>(QuillonModelBuilder::HighestSimdLevel())) {
                    continue;
                }
                std::vector<double> y(count, -1.0);
                QuillonModelBuilder::SpacedFir(taps.data(), taps.size(), stride, x, y.data(), count,
                                               level);
                for (size_t i = 0; i < count; ++i) {
                    ASSERT_TRUE(SameBits(expected[i], y[i]))
                        << QuillonModelBuilder::SimdLevelName(level) << " stride " << stride
                        << " count " << count << " output " << i;
                }
            }
        }
    }
}

// A spacing of 69 takes the unrolled path; 2000 makes a line too long for
// it, which walks the ring.
TEST(BlockSteps, BlindFFEFilterGivesTheBitsOfRun) {
    using QuillonModelBuilder::BlindFFE;
    for (int spacing : {69, 2000}) {
        SCOPED_TRACE(spacing);
        ExpectStepMatchesRun<BlindFFE, QuillonModelBuilder::CircularBuffer<double>,
                             QuillonModelBuilder::CircularBuffer<double>>(
            [spacing](BlindFFE& f) {
                const size_t shape[2] = {1, 3};
                const double weights[3] = {1.1, -0.3, 0.07};
                f.Coefficients.ResizeMultidimensional(2, shape);
                f.Coefficients.CopyFrom(weights, 3);
                f.SamplesPerBit = spacing;
                ASSERT_TRUE(f.Initialize());
            },
            &BlindFFE::input, [](BlindFFE & f) -> auto& { return f.output; },
            [](BlindFFE& f, const double* x, double* y, size_t n) { f.Filter(x, y, n); });
    }
}

TEST(BlockSteps, BesselFilterGivesTheBitsOfRun) {
    using QuillonModelBuilder::BesselLPF;
    ExpectStepMatchesRun<BesselLPF, QuillonModelBuilder::CircularBuffer<double>,
                         QuillonModelBuilder::CircularBuffer<double>>(
        [](BesselLPF& f) {
            f.Bandwidth = 1e11;
            f.BesselOrder = 4;
            f.NumTaps = 64;
            f.SampleRate = 1e12;
            f.FFTSize = 128;
            ASSERT_TRUE(f.Setup());
            ASSERT_TRUE(f.Initialize());
        },
        &BesselLPF::Input, [](BesselLPF & f) -> auto& { return f.Output; },
        [](BesselLPF& f, const double* x, double* y, size_t n) { f.Filter(x, y, n); });
}

TEST(BlockSteps, JitterGenerateGivesTheBitsAndDrawsOfRun) {
    using QuillonModelBuilder::JitterGenerator;
    for (double rj : {0.0, 2e-12}) {
        SCOPED_TRACE(rj);
        ExpectStepMatchesRun<JitterGenerator, QuillonModelBuilder::CircularBuffer<double>,
                             QuillonModelBuilder::CircularBuffer<double>>(
            [rj](JitterGenerator& j) {
                j.SamplesPerBit = 32;
                j.SampleInterval = 1e-12 * 100.0 / 32.0;
                j.Latency = 8;
                j.RJ = rj;
                j.DJ = rj;
                ASSERT_TRUE(j.Setup());
                ASSERT_TRUE(j.Initialize());
            },
            &JitterGenerator::Input, [](JitterGenerator & j) -> auto& { return j.Output; },
            [](JitterGenerator& j, const double* x, double* y, size_t n) { j.Generate(x, y, n); });
    }
}

TEST(BlockSteps, SDomainFilterGivesTheBitsOfRun) {
    using QuillonModelBuilder::SDomainIIR;
    for (double gain : {2.5e10, -2.5e10}) {
        SCOPED_TRACE(gain);
        ExpectStepMatchesRun<SDomainIIR, QuillonModelBuilder::CircularBuffer<double>,
                             QuillonModelBuilder::CircularBuffer<double>>(
            [gain](SDomainIIR& s) {
                const size_t poles_shape[2] = {1, 3};
                const size_t zero_shape[2] = {1, 1};
                const size_t none[2] = {0, 0};
                const double poles[3] = {-2e10, -6e10, -1.5e11};
                const double zero = -9e9;
                s.SampleRate = 1e12;
                s.m_dGain = gain;
                s.m_RealPoles.ResizeMultidimensional(2, poles_shape);
                s.m_RealPoles.CopyFrom(poles, 3);
                s.m_RealZeros.ResizeMultidimensional(2, zero_shape);
                s.m_RealZeros.CopyFrom(&zero, 1);
                s.m_ComplexConjugatePoles.ResizeMultidimensional(2, none);
                s.m_ComplexConjugateZeros.ResizeMultidimensional(2, none);
                s.m_FreqUnit = SDomainIIR::eRad;
                ASSERT_TRUE(s.Initialize());
            },
            &SDomainIIR::m_dInput, [](SDomainIIR & s) -> auto& { return s.m_dOutput[0]; },
            [](SDomainIIR& s, const double* x, double* y, size_t n) { s.Filter(x, y, n); });
    }
}

TEST(BlockSteps, TanhEvaluateGivesTheBitsOfRun) {
    using QuillonModelBuilder::TrigTanh;
    ExpectStepMatchesRun<TrigTanh, QuillonModelBuilder::CircularBuffer<double>,
                         QuillonModelBuilder::CircularBuffer<double>>(
        [](TrigTanh& t) { ASSERT_TRUE(t.Initialize()); }, &TrigTanh::m_dInput,
        [](TrigTanh & t) -> auto& { return t.m_dOutput; },
        [](TrigTanh& t, const double* x, double* y, size_t n) { t.Evaluate(x, y, n); });
}

// The argument cache may only hand out tanh of the very same bits: +0 and
// -0, and a NaN after a number, are different arguments.
TEST(BlockSteps, TanhCacheKeysOnTheArgumentsBits) {
    QuillonModelBuilder::TrigTanh t;
    const double x[] = {0.0, -0.0, 0.5, 0.5, -0.5, std::nan(""), 0.5};
    double y[7];
    t.Evaluate(x, y, 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_TRUE(SameBits(y[i], std::tanh(x[i]))) << "argument " << i;
    }
}

}  // namespace
