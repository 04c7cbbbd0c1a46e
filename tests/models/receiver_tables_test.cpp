// The receiver builds' stage tables, checked row by row from the stored
// constants against the device's documented properties (an independent
// route: closed-form DC gain and a frequency sweep of |H(jw)|), and the
// receiver class run in process: every stage runs on every sample and the
// per-sample Run allocates nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "models/calvane/builds/calvane_later.h"
#include "models/calvane/builds/calvane_x64.h"
#include "models/calvane/builds/lindquay_x64.h"
#include "models/calvane/builds/wexmoor_w2.h"
#include "models/calvane/builds/wexmoor_x64.h"
#include "models/calvane/calvane.h"
#include "tests/blocks/count_allocations.h"
#include "tests/support/model_rig.h"

namespace {

using ReceiverConstants::kStageCount;
using ReceiverConstants::StageRow;

struct TableCase {
    const char* table;
    const ReceiverBuild* build;
};

const TableCase kTables[] = {
    {"C1", &kCalvaneX64}, {"C2", &kCalvaneLater}, {"W1", &kWexmoorX64},
    {"W2", &kWexmoorW2},  {"L", &kLindquayX64},
};

// |H(0)| = K |z| / (|p1| |p2| |p3|).
double DcGain(const StageRow& r) {
    return r.gain * std::fabs(r.zero) /
           (std::fabs(r.poles[0]) * std::fabs(r.poles[1]) * std::fabs(r.poles[2]));
}

// |H(jw)|^2 / |H(0)|^2 for real roots: (w^2 + z^2) / z^2 over the product of
// (w^2 + p^2) / p^2.
double PowerOverDc(const StageRow& r, double w) {
    const double u = w * w;
    double ratio = (u + r.zero * r.zero) / (r.zero * r.zero);
    for (double p : r.poles) ratio /= (u + p * p) / (p * p);
    return ratio;
}

// Peak of |H(jw)| over its DC value, in dB, w >= 0: a log sweep from 1e6 to
// 1e14 rad/s (the roots lie between 3e9 and 2e11) refined by golden-section
// search around the best grid point.  0 dB when nothing rises above DC.
double PeakOverDcDb(const StageRow& r) {
    const int kPoints = 4000;
    auto omega = [&](int i) { return std::pow(10.0, 6.0 + 8.0 * i / kPoints); };
    int best = -1;
    double best_ratio = 1.0;
    for (int i = 0; i <= kPoints; ++i) {
        const double ratio = PowerOverDc(r, omega(i));
        if (ratio > best_ratio) {
            best_ratio = ratio;
            best = i;
        }
    }
    if (best < 0) return 0.0;
    double lo = std::log(omega(best > 0 ? best - 1 : 0));
    double hi = std::log(omega(best < kPoints ? best + 1 : kPoints));
    const double g = 0.5 * (std::sqrt(5.0) - 1.0);
    for (int it = 0; it < 100; ++it) {
        const double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
        if (PowerOverDc(r, std::exp(a)) > PowerOverDc(r, std::exp(b))) {
            hi = b;
        } else {
            lo = a;
        }
    }
    best_ratio = std::fmax(best_ratio, PowerOverDc(r, std::exp(0.5 * (lo + hi))));
    return 10.0 * std::log10(best_ratio);
}

TEST(ReceiverTables, EveryRowIsAStableStageWithItsDcGainInBand) {
    for (const TableCase& t : kTables) {
        for (int k = 0; k < kStageCount; ++k) {
            SCOPED_TRACE(std::string(t.table) + " row " + std::to_string(k));
            const StageRow& r = t.build->stages[k];
            EXPECT_GT(r.gain, 0.0);
            EXPECT_LT(r.poles[0], 0.0);
            EXPECT_LT(r.poles[1], 0.0);
            EXPECT_EQ(r.poles[2], r.poles[1]);  // the tables list p2 = p3 once
            EXPECT_LT(r.zero, 0.0);
            const double dc = DcGain(r);
            EXPECT_GE(dc, 0.483);
            EXPECT_LE(dc, 0.523);
        }
    }
}

TEST(ReceiverTables, PeakOverDcRisesWithEq) {
    // The documented bands are quoted to one decimal of a dB.
    constexpr double kQuotedDecimalDb = 0.05;
    for (const TableCase& t : kTables) {
        SCOPED_TRACE(t.table);
        std::vector<double> peak(kStageCount);
        for (int k = 0; k < kStageCount; ++k) peak[k] = PeakOverDcDb(t.build->stages[k]);
        for (int k = 1; k < kStageCount; ++k) EXPECT_GT(peak[k], peak[k - 1]) << "row " << k;
        EXPECT_LE(peak[0], 2.9 + kQuotedDecimalDb);
        EXPECT_GE(peak[15], 14.6 - kQuotedDecimalDb);
        EXPECT_LE(peak[15], 17.3 + kQuotedDecimalDb);
    }
}

TEST(ReceiverTables, OnlyRowZeroOfTheWindowsWexmoorTableHasNoPeak) {
    for (const TableCase& t : kTables) {
        for (int k = 0; k < kStageCount; ++k) {
            const StageRow& r = t.build->stages[k];
            const bool w2_row0 = t.build == &kWexmoorW2 && k == 0;
            SCOPED_TRACE(std::string(t.table) + " row " + std::to_string(k));
            // Its zero lies beyond its poles; everywhere else below them all.
            const bool zero_above_poles = std::fabs(r.zero) > std::fabs(r.poles[0]) &&
                                          std::fabs(r.zero) > std::fabs(r.poles[1]);
            EXPECT_EQ(zero_above_poles, w2_row0);
            if (w2_row0) {
                EXPECT_EQ(PeakOverDcDb(r), 0.0);
            } else {
                EXPECT_GT(PeakOverDcDb(r), 1.0);
            }
        }
    }
}

bool SameRow(const StageRow& a, const StageRow& b) {
    return a.gain == b.gain && a.poles[0] == b.poles[0] && a.poles[1] == b.poles[1] &&
           a.poles[2] == b.poles[2] && a.zero == b.zero;
}

TEST(ReceiverTables, WindowsOnlyTablesDifferInEveryRow) {
    for (int k = 0; k < kStageCount; ++k) {
        EXPECT_FALSE(SameRow(kCalvaneLater.stages[k], kCalvaneX64.stages[k])) << "C2 row " << k;
        EXPECT_FALSE(SameRow(kWexmoorW2.stages[k], kWexmoorX64.stages[k])) << "W2 row " << k;
    }
}

// ------------------------------------------------------- the class in process

using CalvaneRig = quillon_test::ModelRig<Calvane, &Calvane::input, &Calvane::output>;

class ReceiverInProcess : public testing::TestWithParam<TableCase> {};

TEST_P(ReceiverInProcess, EveryStageRunsOnEverySampleWhateverEq) {
    CalvaneRig rig(*GetParam().build, [](Calvane& m) { m.EQ = 4; });
    ASSERT_TRUE(rig.Start());
    for (int n = 0; n < 2000; ++n) ASSERT_TRUE(rig.Fire(1.0));
    // Each stage has settled on the step to its own DC gain.
    // Poles map inside |z| < 0.97, so after 2000 samples only rounding is left.
    constexpr double kSettledTol = 1e-12;
    for (int k = 0; k < kStageCount; ++k) {
        EXPECT_NEAR(rig->Subnetwork1.Stage(k)->m_dOutput[0][0], DcGain(GetParam().build->stages[k]),
                    kSettledTol)
            << "stage " << k;
    }
    EXPECT_TRUE(rig->Finalize());
}

TEST_P(ReceiverInProcess, RunAllocatesNothing) {
    CalvaneRig rig(*GetParam().build, [](Calvane& m) { m.EQ = 15; });
    ASSERT_TRUE(rig.Start());
    bool ok = true;
    const size_t before = AllocationCount();
    for (int n = 0; n < 3000; ++n) ok = rig.Fire((n / 100) % 2 == 0 ? 0.5 : -0.5) && ok;
    const size_t after = AllocationCount();
    EXPECT_TRUE(ok);
    EXPECT_EQ(after - before, 0u);
    EXPECT_TRUE(rig->Finalize());
}

INSTANTIATE_TEST_SUITE_P(Tables, ReceiverInProcess, testing::ValuesIn(kTables),
                         [](const testing::TestParamInfo<TableCase>& info) {
                             return std::string(info.param.table);
                         });

}  // namespace
