#pragma once

#include <mutex>
#include <random>

namespace QuillonModelBuilder {

// Process-wide seed source for generators created with seed 0.  Seeded once
// when the library is loaded, with the calendar time in seconds modulo 2^32.
// Every draw from it happens under gRandomSeedGenLock.  A seed-0 generator
// must not be constructed during static initialisation of another
// translation unit: the engine may not be seeded yet.
extern std::mt19937 gRandomSeedGen;
extern std::mutex gRandomSeedGenLock;

// Uniform values on the closed interval [0, 1]: one MT19937 output divided by
// 2^32 - 1, so both ends are reachable.
class CUniform01 {
  public:
    std::mt19937 m_Engine;

    explicit CUniform01(unsigned long seed);
    // Reseeds the engine (seed taken modulo 2^32); seed 0 draws the seed from
    // gRandomSeedGen, skipping zero outputs.  Takes gRandomSeedGenLock.
    void Initialize(unsigned long seed);
    double operator()() { return static_cast<double>(m_Engine()) / 4294967295.0; }
};

// Uniform values on [lo, hi].
class CUniform {
  public:
    CUniform01 m_Uniform01;
    double m_dRange;  // hi - lo
    double m_dLow;

    CUniform();
    CUniform(double lo, double hi, unsigned long seed);
    void Initialize(double lo, double hi, unsigned long seed);
    double operator()() { return m_Uniform01() * m_dRange + m_dLow; }
};

// Gaussian values by Marsaglia's polar method.  m_dVariance is the variance:
// the output's standard deviation is its square root.  Each accepted pair is
// returned second draw first; the value of the first draw is cached for the
// next call.
class CNormal {
  public:
    double m_dMean;
    double m_dVariance;
    double m_dCached;
    bool m_bHasCached;
    CUniform m_Uniform;  // always on [-1, 1]

    CNormal();
    CNormal(double mean, double variance, unsigned long seed);
    void Initialize(double mean, double variance, unsigned long seed);
    double operator()();
};

// Exponential values with mean m_dMean.
class CNegativeExpntl {
  public:
    CUniform01 m_Uniform01;
    double m_dMean;

    CNegativeExpntl();
    CNegativeExpntl(double mean, unsigned long seed);
    void Initialize(double mean, unsigned long seed);
    double operator()();
};

}  // namespace QuillonModelBuilder
