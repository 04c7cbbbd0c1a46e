// The models' block-wise path (RunBlock, what AMI_GetWave calls) against
// their per-sample Run, in process: one instance fires Run sample by sample,
// a second one runs the same samples through RunBlock in uneven blocks with
// single Run firings in between, which only agree when every block leaves
// the items on the visible path as that many firings would.  RunBlock must
// allocate nothing, and must decline, running nothing, when a selector names
// no input.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "models/calvane/builds/calvane_later.h"
#include "models/calvane/builds/calvane_x64.h"
#include "models/calvane/builds/lindquay_x64.h"
#include "models/calvane/builds/wexmoor_w2.h"
#include "models/calvane/builds/wexmoor_x64.h"
#include "models/calvane/calvane.h"
#include "models/halvern/builds/halvern_x64.h"
#include "models/halvern/halvern.h"
#include "models/halvern_later/halvern_later_build.h"
#include "models/ostrel/builds/ostrel.h"
#include "models/ostrel/builds/pemdry_x64.h"
#include "models/ostrel/ostrel.h"
#include "tests/blocks/count_allocations.h"
#include "tests/support/model_rig.h"
#include "tests/support/noisy_prbs.h"

namespace {

// With kPattern, 4000 samples run as one full pass of the six pairs, which takes 2893 samples.
// Then come 7 in a block and 3 single firings, reaching 2903, and a last block cut from 1500 to
// the remaining 1097.
constexpr size_t kSamples = 4000;
// Alternating: a RunBlock of this many samples, then this many Run firings.
const size_t kPattern[][2] = {{7, 3}, {1500, 1}, {1024, 2}, {16, 0}, {1, 5}, {333, 1}};

using HalvernRig = quillon_test::ModelRig<Halvern, &Halvern::dp1, &Halvern::dp2>;
using OstrelRig = quillon_test::ModelRig<Ostrel, &Ostrel::dp1, &Ostrel::dp2>;
using CalvaneRig = quillon_test::ModelRig<Calvane, &Calvane::input, &Calvane::output>;

// Both rigs are built from the same build and configure. per_sample fires Run once for each
// sample, and blockwise alternates in-place RunBlock calls with Step. The outputs are compared
// with memcmp, so NaN, -0.0 and any other value must match bit for bit.
template <class Rig, class Build, class Configure>
void ExpectBlocksMatchRun(const Build& build, const Configure& configure,
                          const std::vector<double>& x) {
    Rig per_sample(build, configure);
    Rig blockwise(build, configure);
    ASSERT_TRUE(per_sample.Start());
    ASSERT_TRUE(blockwise.Start());
    std::vector<double> expected(x.size());
    for (size_t n = 0; n < x.size(); ++n) expected[n] = per_sample.Step(x[n]);

    // RunBlock overwrites its input with its output, so actual starts as a copy of the stimulus
    // and ends as the block path's output.
    std::vector<double> actual = x;
    size_t n = 0;
    for (size_t p = 0; n < x.size(); ++p) {
        // p % 6 cycles through the six pattern pairs. The block is cut to what remains, so the
        // last call never runs past the end of x.
        const size_t block = std::min(kPattern[p % 6][0], x.size() - n);
        // Only the RunBlock call is counted; the single Step firings between blocks are left out
        // of the allocation check.
        const size_t before = AllocationCount();
        const bool taken = blockwise->RunBlock(actual.data() + n, block);
        const size_t allocations = AllocationCount() - before;
        ASSERT_TRUE(taken);
        EXPECT_EQ(allocations, 0u) << "RunBlock of " << block << " samples";
        n += block;
        // The {16, 0} pair has no firings, so its block of 16 is followed straight away by the
        // block of 1. The uneven pattern therefore also covers two RunBlock calls with nothing
        // between them.
        for (size_t k = 0; k < kPattern[p % 6][1] && n < x.size(); ++k, ++n) {
            actual[n] = blockwise.Step(x[n]);
        }
    }
    // ASSERT stops at the first differing sample, so only the earliest divergence is reported.
    for (size_t i = 0; i < x.size(); ++i) {
        ASSERT_EQ(std::memcmp(&expected[i], &actual[i], sizeof(double)), 0)
            << "sample " << i << ": Run " << expected[i] << ", blocks " << actual[i];
    }
}

// Every case runs on a clean and a noisy PRBS wave, both at 32 samples per bit.
std::vector<std::vector<double>> Stimuli() {
    return {quillon_test::CleanPrbs(kSamples, 32), quillon_test::NoisyPrbs(kSamples, 32, 0.01, 11)};
}

TEST(ModelBlockPath, HalvernBuildsGiveTheBitsOfRun) {
    const HalvernBuild* builds[] = {&kHalvernX64, &kHalvernLater};
    struct Setting {
        int vod, en_limit, en_pre, pre, en_de, de, spb;
    };
    const Setting settings[] = {{0, 0, 0, 0, 0, 0, 100},
                                {2, 1, 1, 1, 1, 1, 100},
                                {3, 1, 1, 3, 1, 3, 32},
                                {1, 1, 0, 2, 1, 2, 40}};
    // 2 builds × 4 settings × 2 stimuli give 16 comparisons.
    for (const HalvernBuild* build : builds) {
        for (const Setting& s : settings) {
            for (const std::vector<double>& x : Stimuli()) {
                SCOPED_TRACE(testing::Message() << build->name << " VOD " << s.vod << " PRE "
                                                << s.pre << " DE " << s.de);
                ExpectBlocksMatchRun<HalvernRig>(
                    *build,
                    [&s](Halvern& h) {
                        h.VOD = s.vod;
                        h.EN_LIMIT = s.en_limit;
                        h.EN_PRE = s.en_pre;
                        h.PRE = s.pre;
                        h.EN_DE = s.en_de;
                        h.DE = s.de;
                        h.SamplesPerBit = s.spb;
                    },
                    x);
            }
        }
    }
}

TEST(ModelBlockPath, OstrelBuildsGiveTheBitsOfRun) {
    const BasicTransmitterBuild* builds[] = {&kOstrel, &kPemdryX64};
    for (const BasicTransmitterBuild* build : builds) {
        // 2 builds × 2 VOD values × 2 stimuli give 8 comparisons.
        for (int vod : {0, 3}) {
            for (const std::vector<double>& x : Stimuli()) {
                SCOPED_TRACE(testing::Message() << build->name << " VOD " << vod);
                ExpectBlocksMatchRun<OstrelRig>(
                    *build, [vod](Ostrel& o) { o.VOD = vod; }, x);
            }
        }
    }
}

TEST(ModelBlockPath, ReceiverBuildsGiveTheBitsOfRun) {
    const ReceiverBuild* builds[] = {&kCalvaneX64, &kCalvaneLater, &kWexmoorX64, &kWexmoorW2,
                                     &kLindquayX64};
    for (const ReceiverBuild* build : builds) {
        // 5 builds × 3 EQ values × 2 stimuli give 30 comparisons. The decline test below uses EQ
        // 16.
        for (int eq : {0, 7, 15}) {
            for (const std::vector<double>& x : Stimuli()) {
                SCOPED_TRACE(testing::Message() << build->name << " EQ " << eq);
                ExpectBlocksMatchRun<CalvaneRig>(
                    *build, [eq](Calvane& c) { c.EQ = eq; }, x);
            }
        }
    }
}

// A selector outside its inputs makes every Run fail: the block path must
// leave that to Run and touch nothing.
TEST(ModelBlockPath, DeclinesWhenASelectorNamesNoInput) {
    // A single buffer is handed to all four RunBlock calls, so the check at the end shows that
    // none of them wrote to it.
    std::vector<double> x = quillon_test::CleanPrbs(64, 32);
    const std::vector<double> original = x;
    {
        HalvernRig h(kHalvernX64, [](Halvern& m) { m.VOD = 4; });
        ASSERT_TRUE(h.Start());
        // Start succeeds with this setting, and only the block call reports false.
        EXPECT_FALSE(h->RunBlock(x.data(), x.size()));
    }
    {
        // Each selector here is set together with its enable flag.
        HalvernRig h(kHalvernX64, [](Halvern& m) {
            m.EN_LIMIT = 2;
            m.EN_PRE = 1;
            m.PRE = 3;
            m.EN_DE = 1;
            m.DE = 3;
        });
        ASSERT_TRUE(h.Start());
        EXPECT_FALSE(h->RunBlock(x.data(), x.size()));
    }
    {
        OstrelRig o(kOstrel, [](Ostrel& m) { m.VOD = -1; });
        ASSERT_TRUE(o.Start());
        EXPECT_FALSE(o->RunBlock(x.data(), x.size()));
    }
    {
        CalvaneRig c(kCalvaneX64, [](Calvane& m) { m.EQ = 16; });
        ASSERT_TRUE(c.Start());
        EXPECT_FALSE(c->RunBlock(x.data(), x.size()));
    }
    // The buffer still holds the untouched stimulus, so a refused RunBlock wrote none of its
    // samples.
    EXPECT_EQ(x, original);
}

}  // namespace
