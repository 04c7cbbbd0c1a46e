/*
 * Turns an s-domain gain, poles and zeros into second-order sections by the bilinear transform.
 * SDomainNumSections sizes the tap array, so pTaps must hold 6 * SDomainNumSections(roots) doubles
 * before SDomainBilinearTaps fills it. s_FillSide writes each section's denominator, then its
 * numerator, from the roots. Each section is then normalised, and the numerators' leading
 * coefficients are gathered into one gain and spread evenly back.
 */
#include "blocks/sdomain_design.h"

#include <cmath>

#include "blocks/biquad_cascade.h"

namespace QuillonModelBuilder {

namespace {

// Fills one side (numerator, iOffset 0, or denominator, iOffset 3) of every
// section from one kind of roots.  m = 2/T, l = 4/(T*T); the operations and
// their order fix the result to the last bit.
void s_FillSide(const double* pReal, size_t nReal, const std::complex<double>* pComplex,
                size_t nComplex, double dScale, double T, double m, double l, size_t n,
                bool bOddOrder, size_t iOffset, double* pTaps) {
    // s counts sections across all three loops, so complex roots take the first sections, real
    // pairs the next ones, and a lone real root the section after those.
    size_t s = 0;
    for (size_t j = 0; j < nComplex; ++j, ++s) {
        const double re = pComplex[j].real() * dScale;
        const double im = pComplex[j].imag() * dScale;
        const double q = re * re + im * im;
        double* c = pTaps + 6 * s + iOffset;
        // These are (s - r)(s - r*) with s = m(1 - z^-1)/(1 + z^-1), multiplied by (1 + z^-1)^2,
        // giving m^2 - 2 m re + q, 2(q - m^2) and m^2 + 2 m re + q.
        c[0] = (l - 4.0 * re / T) + q;
        c[1] = 2.0 * (q - l);
        c[2] = q + (4.0 * re / T + l);
    }
    size_t i = 0;
    for (; i + 1 < nReal; i += 2, ++s) {
        const double a = pReal[i] * dScale;
        const double b = pReal[i + 1] * dScale;
        double* c = pTaps + 6 * s + iOffset;
        c[0] = (m - b) * (m - a);
        c[1] = -(m - b) * (a + m) - (m - a) * (b + m);
        c[2] = (b + m) * (a + m);
    }
    if (i < nReal) {
        const double t = pReal[i] * dScale;
        double* c = pTaps + 6 * s + iOffset;
        c[0] = m - t;
        if (s == n - 1 && bOddOrder) {
            c[1] = -(m + t);
            c[2] = 0.0;
        } else {
            c[1] = -2.0 * t;
            c[2] = -(m + t);
        }
        ++s;
    }
    // A side of lower order than N keeps the (1 + z^-1) factors that the transform leaves for its
    // missing roots.
    for (; s < n; ++s) {
        double* c = pTaps + 6 * s + iOffset;
        const bool bFirstOrder = bOddOrder && s == n - 1;
        c[0] = 1.0;
        c[1] = bFirstOrder ? 1.0 : 2.0;
        c[2] = bFirstOrder ? 0.0 : 1.0;
    }
}

size_t s_Order(size_t nReal, size_t nComplex) { return nReal + 2 * nComplex; }

}  // namespace

size_t SDomainNumSections(const SDomainRoots& roots) {
    const size_t nP = s_Order(roots.nRealPoles, roots.nComplexPoles);
    const size_t nZ = s_Order(roots.nRealZeros, roots.nComplexZeros);
    const size_t N = nP > nZ ? nP : nZ;
    // Example: the default of one real and two complex poles with no zeros gives N = 5, so 3
    // sections.
    return N == 0 ? 1 : (N + 1) / 2;
}

void SDomainBilinearTaps(double dSampleRate, double dGain, const SDomainRoots& roots,
                         double* pTaps) {
    const size_t nP = s_Order(roots.nRealPoles, roots.nComplexPoles);
    const size_t nZ = s_Order(roots.nRealZeros, roots.nComplexZeros);
    const size_t N = nP > nZ ? nP : nZ;
    const double absGain = std::fabs(dGain);
    // With no roots at all, a single pass-through section carries |K|.
    if (N == 0) {
        pTaps[0] = absGain;
        pTaps[1] = 0.0;
        pTaps[2] = 0.0;
        pTaps[3] = 1.0;
        pTaps[4] = 0.0;
        pTaps[5] = 0.0;
        return;
    }
    const size_t n = (N + 1) / 2;
    const bool bOddOrder = N % 2 == 1;
    const double T = 1.0 / dSampleRate;
    const double m = 2.0 / T;
    const double l = 4.0 / (T * T);

    s_FillSide(roots.pRealPoles, roots.nRealPoles, roots.pComplexPoles, roots.nComplexPoles,
               roots.dScale, T, m, l, n, bOddOrder, 3, pTaps);
    s_FillSide(roots.pRealZeros, roots.nRealZeros, roots.pComplexZeros, roots.nComplexZeros,
               roots.dScale, T, m, l, n, bOddOrder, 0, pTaps);

    for (size_t s = 0; s < n; ++s) DivideSectionByD0(pTaps + 6 * s);
    // Pull each section's leading numerator coefficient into one gain ...
    double g = absGain;
    for (size_t s = 0; s < n; ++s) {
        double* c = pTaps + 6 * s;
        const double n0 = c[0];
        // A zero at 2*SampleRate makes N0 equal to 0, and the divisions below then give inf or NaN
        // for the caller to catch.
        g = g * n0;
        c[1] = c[1] / n0;
        c[2] = c[2] / n0;
        c[0] = 1.0;
    }
    // ... and share it equally, so no single section carries a gain of
    // 1e20 or more while the others carry tiny ones.
    const double f = std::pow(g, 1.0 / static_cast<double>(n));
    for (size_t s = 0; s < n; ++s) {
        double* c = pTaps + 6 * s;
        c[0] = c[0] * f;
        c[1] = c[1] * f;
        c[2] = c[2] * f;
    }
}

}  // namespace QuillonModelBuilder
