#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>
#include <mutex>
#include <random>
#include <vector>

#include "kernel/RandomNumberGenerator.h"

namespace {

using QuillonModelBuilder::CNegativeExpntl;
using QuillonModelBuilder::CNormal;
using QuillonModelBuilder::CUniform;
using QuillonModelBuilder::CUniform01;
using QuillonModelBuilder::gRandomSeedGen;
using QuillonModelBuilder::gRandomSeedGenLock;

constexpr int kDraws = 2000;

// Reference uniform on [0, 1]: one engine output over 2^32 - 1.
double RefUniform01(std::mt19937& e) { return static_cast<double>(e()) / 4294967295.0; }

// Reference polar method, written out plainly: u1 then u2 on [-1, 1], the
// value from u2 first, the one from u1 on the following call.
std::vector<double> RefNormal(double mean, double variance, std::uint32_t seed, int count) {
    std::mt19937 e(seed);
    std::vector<double> out;
    while (static_cast<int>(out.size()) < count) {
        double u1, u2, s;
        do {
            u1 = RefUniform01(e) * 2.0 + -1.0;
            u2 = RefUniform01(e) * 2.0 + -1.0;
            s = u2 * u2 + u1 * u1;
        } while (s >= 1.0);
        const double m = std::sqrt((std::log(s) * (-2.0 * variance)) / s);
        out.push_back(mean + u2 * m);
        out.push_back(u1 * m + mean);
    }
    out.resize(static_cast<size_t>(count));
    return out;
}

// Runs first: at load the seed source was seeded with the calendar time in
// seconds.  Other code in this process may already have drawn a few seeds,
// so a short run of draws after that seeding is accepted.
TEST(RandomSeedSource, SeededWithLoadTimeInSeconds) {
    std::mt19937 current;
    {
        std::lock_guard<std::mutex> lock(gRandomSeedGenLock);
        current = gRandomSeedGen;
    }
    const std::time_t now = std::time(nullptr);
    bool found = false;
    for (std::time_t t = now; t >= now - 600 && !found; --t) {
        std::mt19937 candidate(static_cast<std::uint32_t>(t));
        for (int drawn = 0; drawn < 16 && !found; ++drawn) {
            found = candidate == current;
            candidate();
        }
    }
    EXPECT_TRUE(found);
}

TEST(CUniform01, FirstValueForSeed5489) {
    CUniform01 u(5489);
    EXPECT_EQ(u(), 0.8147236920927473);
    CUniform01 again(5489);
    EXPECT_EQ(again(), 3499211612.0 / 4294967295.0);
}

TEST(CUniform01, MatchesEngineOverMaxOutputForSeveralSeeds) {
    for (unsigned long seed : {1ul, 5489ul, 123456789ul, 4294967295ul}) {
        CUniform01 u(seed);
        std::mt19937 ref(static_cast<std::uint32_t>(seed));
        for (int k = 0; k < kDraws; ++k) {
            const double v = u();
            ASSERT_EQ(v, RefUniform01(ref)) << "seed " << seed << " draw " << k;
            ASSERT_GE(v, 0.0);
            ASSERT_LE(v, 1.0);
        }
    }
}

TEST(CUniform01, SeedIsTakenModulo2To32) {
    // A seed of 2^32 or more exists only where unsigned long is wider than
    // 32 bits (Linux); on Windows it has 32 bits and there is nothing to cut.
    if (std::numeric_limits<unsigned long>::digits <= 32) {
        GTEST_SKIP() << "unsigned long has 32 bits";
    }
    const auto wide_seed = static_cast<unsigned long>((std::uint64_t{1} << 32) + 5489u);
    CUniform01 wide(wide_seed);
    CUniform01 narrow(5489);
    for (int k = 0; k < 100; ++k) ASSERT_EQ(wide(), narrow());
}

TEST(CUniform01, InitializeRestartsTheSequence) {
    CUniform01 u(77);
    const double first = u();
    u();
    u.Initialize(77);
    EXPECT_EQ(u(), first);
}

TEST(CUniform01, SeedZeroDrawsFirstNonZeroSeedFromSource) {
    std::mt19937 source_copy;
    {
        std::lock_guard<std::mutex> lock(gRandomSeedGenLock);
        source_copy = gRandomSeedGen;
    }
    std::uint32_t expected_seed;
    do {
        expected_seed = static_cast<std::uint32_t>(source_copy());
    } while (expected_seed == 0);

    CUniform01 u(0);
    std::mt19937 ref(expected_seed);
    for (int k = 0; k < 100; ++k) ASSERT_EQ(u(), RefUniform01(ref));
    {
        std::lock_guard<std::mutex> lock(gRandomSeedGenLock);
        EXPECT_TRUE(gRandomSeedGen == source_copy);  // exactly the draws it needed
    }
    // The next seed-0 generator takes the next seed, so the two differ.
    CUniform01 second(0);
    CUniform01 first_again(expected_seed);
    bool differs = false;
    for (int k = 0; k < 4; ++k) differs = differs || second() != first_again();
    EXPECT_TRUE(differs);
}

TEST(CUniform, MapsOntoTheInterval) {
    struct Case {
        double lo, hi;
        unsigned long seed;
    };
    const Case cases[] = {{-1.0, 1.0, 5489}, {2.0, 7.5, 9}, {-0.25, -0.125, 31337}};
    for (const Case& c : cases) {
        CUniform u(c.lo, c.hi, c.seed);
        std::mt19937 ref(static_cast<std::uint32_t>(c.seed));
        for (int k = 0; k < kDraws; ++k) {
            const double v = u();
            ASSERT_EQ(v, RefUniform01(ref) * (c.hi - c.lo) + c.lo);
            ASSERT_GE(v, c.lo);
            ASSERT_LE(v, c.hi);
        }
    }
}

TEST(CUniform, EqualEndsGiveTheEndEveryTime) {
    CUniform u(0.375, 0.375, 5489);
    for (int k = 0; k < 100; ++k) ASSERT_EQ(u(), 0.375);
}

TEST(CUniform, DefaultAndInitialize) {
    CUniform def;
    CUniform01 ref(5489);
    for (int k = 0; k < 10; ++k) ASSERT_EQ(def(), ref());

    CUniform u(0.0, 1.0, 3);
    u();
    u.Initialize(-2.0, 2.0, 11);
    CUniform fresh(-2.0, 2.0, 11);
    for (int k = 0; k < 10; ++k) ASSERT_EQ(u(), fresh());
}

TEST(CNormal, FirstTwoValuesForSeed5489) {
    // Quoted to six significant digits.
    constexpr double kSixDigitTol = 5e-7;
    CNormal n(0.0, 1.0, 5489);
    EXPECT_NEAR(n(), -0.293219, kSixDigitTol);
    EXPECT_NEAR(n(), 0.253161, kSixDigitTol);
}

TEST(CNormal, MatchesPlainPolarMethod) {
    struct Case {
        double mean, variance;
        unsigned long seed;
    };
    const Case cases[] = {{0.0, 1.0, 5489}, {1.5, 0.25, 42}, {-3.0, 9.0, 8}};
    for (const Case& c : cases) {
        CNormal n(c.mean, c.variance, c.seed);
        const std::vector<double> ref =
            RefNormal(c.mean, c.variance, static_cast<std::uint32_t>(c.seed), kDraws);
        for (int k = 0; k < kDraws; ++k) ASSERT_EQ(n(), ref[static_cast<size_t>(k)]) << k;
    }
}

TEST(CNormal, InitializeDropsTheCachedValue) {
    CNormal n(0.0, 1.0, 5489);
    const double first = n();  // leaves the second value cached
    n.Initialize(0.0, 1.0, 5489);
    EXPECT_EQ(n(), first);
    CNormal def;
    CNormal explicit5489(0.0, 1.0, 5489);
    for (int k = 0; k < 10; ++k) ASSERT_EQ(def(), explicit5489());
}

TEST(CNormal, VarianceFourGivesStandardDeviationTwo) {
    constexpr int kSamples = 200000;
    // Sampling error of the mean and of the standard deviation is about
    // 2/sqrt(kSamples) = 0.0045; allow over four of those.
    constexpr double kStatTol = 0.02;
    CNormal n(0.0, 4.0, 2024);
    double sum = 0.0;
    double sum_sq = 0.0;
    for (int k = 0; k < kSamples; ++k) {
        const double v = n();
        sum += v;
        sum_sq += v * v;
    }
    const double mean = sum / kSamples;
    const double sd = std::sqrt(sum_sq / kSamples - mean * mean);
    EXPECT_NEAR(mean, 0.0, kStatTol);
    EXPECT_NEAR(sd, 2.0, kStatTol);
}

TEST(CNegativeExpntl, IsMinusLogOfUniformTimesMean) {
    CNegativeExpntl e(2.5, 99);
    std::mt19937 ref(99);
    for (int k = 0; k < kDraws; ++k) ASSERT_EQ(e(), -std::log(RefUniform01(ref)) * 2.5);

    CNegativeExpntl def;
    CNegativeExpntl explicit5489(1.0, 5489);
    for (int k = 0; k < 10; ++k) ASSERT_EQ(def(), explicit5489());

    e.Initialize(0.5, 5489);
    CNegativeExpntl fresh(0.5, 5489);
    for (int k = 0; k < 10; ++k) ASSERT_EQ(e(), fresh());
}

TEST(Generators, SameSeedSameSequence) {
    CNormal a(0.0, 1.0, 5489);
    CNormal b(0.0, 1.0, 5489);
    CUniform c(-0.5, 0.5, 5489);
    CUniform d(-0.5, 0.5, 5489);
    for (int k = 0; k < kDraws; ++k) {
        ASSERT_EQ(a(), b());
        ASSERT_EQ(c(), d());
    }
}

}  // namespace
