#pragma once

#include <complex>
#include <cstddef>

namespace QuillonModelBuilder {

// The roots of an s-domain transfer function
//     H(s) = K * prod(s - z_i) * prod (s - c_j)(s - c_j*)
//              / [ prod(s - p_i) * prod (s - d_j)(s - d_j*) ],
// each list as a pointer and a count.  A complex entry stands for itself and
// its conjugate.  dScale multiplies every value (both parts of a complex
// one) before use: 1 for rad/s, 2*pi for Hz.  The design never writes the
// lists.
struct SDomainRoots {
    const double* pRealPoles;
    size_t nRealPoles;
    const std::complex<double>* pComplexPoles;
    size_t nComplexPoles;
    const double* pRealZeros;
    size_t nRealZeros;
    const std::complex<double>* pComplexZeros;
    size_t nComplexZeros;
    double dScale;
};

// Number of second-order sections of the design: ceil(N/2) with N the
// larger of the pole and the zero order, and 1 when N is 0.
size_t SDomainNumSections(const SDomainRoots& roots);

// Bilinear transform s = 2*SampleRate*(1 - z^-1)/(1 + z^-1), without
// pre-warping, of H(s) with gain |dGain| into SDomainNumSections(roots)
// sections, written to pTaps as N0, N1, N2, D0, D1, D2 per section with every
// D0 equal to 1 and the overall gain shared equally by the sections (every
// N0 is the same).  The sign of dGain is left to the caller.
//
// Complex pole entries fill the first sections, then real poles in pairs,
// then an odd last real pole; the zeros likewise, independently, from
// section 0.  A lone root sits in first-order form (m - r) - (m + r) z^-1,
// padded with (1 + z^-1) unless it is in the last section of an odd-order
// design; unused sections are (1 + z^-1)^2, or (1 + z^-1) in that last
// section.
//
// Coefficients come out not finite for a real root at 2*SampleRate, for
// roots above it that make the gathered gain negative (no real n-th root),
// for a gain that is not a number and for a sample rate so large that
// 4*SampleRate^2 overflows; the caller checks.
void SDomainBilinearTaps(double dSampleRate, double dGain, const SDomainRoots& roots,
                         double* pTaps);

}  // namespace QuillonModelBuilder
