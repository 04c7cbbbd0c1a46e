/*
 * Random generators built on MT19937 engines: CUniform01 turns engine output into [0, 1] values,
 * CUniform scales them to a range, and CNormal and CNegativeExpntl transform those draws into
 * Gaussian and exponential values. Seed 0 makes any generator draw its seed from the shared,
 * time-seeded gRandomSeedGen under its lock.
 */
#include "kernel/RandomNumberGenerator.h"

#include <cmath>
#include <cstdint>
#include <ctime>

namespace QuillonModelBuilder {

std::mt19937 gRandomSeedGen(static_cast<std::uint32_t>(std::time(nullptr)));
std::mutex gRandomSeedGenLock;

// The engine starts on the fixed seed 5489, and Initialize then reseeds it.
CUniform01::CUniform01(unsigned long seed) : m_Engine(5489u) { Initialize(seed); }

void CUniform01::Initialize(unsigned long seed) {
    std::lock_guard<std::mutex> lock(gRandomSeedGenLock);
    std::mt19937::result_type engineSeed = static_cast<std::mt19937::result_type>(seed);
    // The loop guarantees a nonzero engine seed, and each call draws afresh, so two seed-0
    // generators usually get different seeds.
    if (seed == 0) {
        do {
            engineSeed = gRandomSeedGen();
        } while (engineSeed == 0);
    }
    m_Engine.seed(engineSeed);
}

CUniform::CUniform() : m_Uniform01(5489u), m_dRange(1.0), m_dLow(0.0) {}

CUniform::CUniform(double lo, double hi, unsigned long seed)
    : m_Uniform01(seed), m_dRange(hi - lo), m_dLow(lo) {}

void CUniform::Initialize(double lo, double hi, unsigned long seed) {
    m_dLow = lo;
    m_dRange = hi - lo;
    m_Uniform01.Initialize(seed);
}

// With the fixed seed 5489, every default-constructed CNormal yields the same sequence.
CNormal::CNormal()
    : m_dMean(0.0),
      m_dVariance(1.0),
      m_dCached(0.0),
      m_bHasCached(false),
      m_Uniform(-1.0, 1.0, 5489u) {}

CNormal::CNormal(double mean, double variance, unsigned long seed)
    : m_dMean(mean),
      m_dVariance(variance),
      m_dCached(0.0),
      m_bHasCached(false),
      m_Uniform(-1.0, 1.0, seed) {}

void CNormal::Initialize(double mean, double variance, unsigned long seed) {
    m_dMean = mean;
    // Dropping the cached value keeps the next call from returning a value drawn with the old mean
    // and variance.
    m_bHasCached = false;
    m_dVariance = variance;
    m_Uniform.Initialize(-1.0, 1.0, seed);
}

double CNormal::operator()() {
    if (m_bHasCached) {
        m_bHasCached = false;
        return m_dCached;
    }
    double u1;
    double u2;
    double s;
    // s = 0 needs no test: the uniform grid on [-1, 1] has no point at 0.
    do {
        u1 = m_Uniform();
        u2 = m_Uniform();
        s = u2 * u2 + u1 * u1;
    } while (s >= 1.0);
    // Both values of the pair are scaled by m. For example, variance 4 and s = 0.5 give m =
    // sqrt(-2 * 4 * ln 0.5 / 0.5), which is about 3.33.
    const double m = std::sqrt((std::log(s) * (-2.0 * m_dVariance)) / s);
    m_dCached = u1 * m + m_dMean;
    m_bHasCached = true;
    return m_dMean + u2 * m;
}

CNegativeExpntl::CNegativeExpntl() : m_Uniform01(5489u), m_dMean(1.0) {}

CNegativeExpntl::CNegativeExpntl(double mean, unsigned long seed)
    : m_Uniform01(seed), m_dMean(mean) {}

void CNegativeExpntl::Initialize(double mean, unsigned long seed) {
    m_dMean = mean;
    m_Uniform01.Initialize(seed);
}

// A draw of exactly 0 gives +inf * m_dMean.
double CNegativeExpntl::operator()() { return -std::log(m_Uniform01()) * m_dMean; }

}  // namespace QuillonModelBuilder
