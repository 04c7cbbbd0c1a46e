#pragma once

#include <complex>

#include "blocks/biquad_cascade.h"
#include "blocks/matrix.h"

namespace QuillonModelBuilder {

// Continuous-time filter stage given as an s-domain gain, poles and zeros,
//     H(s) = K * prod(s - z_i) * prod (s - c_j)(s - c_j*)
//              / [ prod(s - p_i) * prod (s - d_j)(s - d_j*) ],
// run as a biquad cascade designed by the bilinear transform at SampleRate
// (see SDomainBilinearTaps).  A root is the value where its factor
// vanishes, so a stable pole has a negative real part.  Each complex entry
// stands for a conjugate pair; the sign of its imaginary part is immaterial.
//
// The cascade is designed from |K|; for a negative K, Run negates the final
// output (bus port 0) only.  The block owns the tap array it designs.
class SDomainIIR : public BiquadCascade {
  public:
    enum FreqUnitE { eRad = 0, eHz = 1 };  // unit of every pole and zero value

    // Fifth-order Butterworth low-pass, corner 650148.0708064173 rad/s, unity
    // gain at DC, one output.
    SDomainIIR();
    ~SDomainIIR() override;

    // Designs a new tap array from the parameters below (which it never
    // changes) and initialises the cascade.  False after a posted error: a
    // SampleRate not above 0, a SampleRate of +inf, or a design whose
    // coefficients are not all finite (a gain, pole or zero that is inf or
    // NaN, a root at 2*SampleRate, a huge SampleRate; the line names the
    // stage and SampleRate);
    // taps and state are then left as they were, unless the cascade's own
    // output-count check fails.
    bool Initialize() override;
    bool Run() override;
    // The cascade's block-wise step with the sign of a negative gain K
    // applied to each output, as Run applies it to port 0.
    void Filter(const double* x, double* y, size_t count);
    // Frees the taps; the block must be initialised again before it runs.
    bool Finalize() override;

    double SampleRate;  // samples per second
    double m_dGain;     // K
    Matrix<double> m_RealPoles;
    Matrix<std::complex<double>> m_ComplexConjugatePoles;
    Matrix<double> m_RealZeros;
    Matrix<std::complex<double>> m_ComplexConjugateZeros;
    FreqUnitE m_FreqUnit;
    // The owner's label for this stage ("S3"), named in its messages so that
    // the failing stage of a bank of them is known; none when null.
    const char* m_pStageName = nullptr;
};

}  // namespace QuillonModelBuilder
