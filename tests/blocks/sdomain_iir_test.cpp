#include "blocks/sdomain_iir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "tests/blocks/count_allocations.h"
#include "tests/single_item_ports.h"

namespace {

using QuillonModelBuilder::SDomainIIR;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;
using Complex = std::complex<double>;
using Poly = std::vector<double>;  // coefficients of z^0, z^-1, z^-2

constexpr double kTwoPi = 6.283185307179586;
// The design and the expanded polynomials below differ only by rounding
// (m = 2/T against 2*SampleRate, and the order of a few products).
constexpr double kDesignTol = 1e-12;
// Frequency responses of the cascade and of H(s) evaluated in double.
constexpr double kResponseTol = 1e-9;
// A few roundings of m and of the divisions in the closed form.
constexpr double kClosedFormTol = 1e-14;
// DC gain of a unity-gain design after the transient has died away.
constexpr double kSettleTol = 1e-12;

const char kBadRate[] = "SampleRate must be positive.\n";
// The design check's line names the rate as a default stream writes it.
#define QUILLON_NOT_FINITE_AT(rate) \
    "The filter design at SampleRate " rate " gives coefficients that are not finite numbers.\n"

struct Roots {
    std::vector<double> real_poles;
    std::vector<Complex> complex_poles;
    std::vector<double> real_zeros;
    std::vector<Complex> complex_zeros;
};

// An s-domain stage with its ports attached to one input and one output
// item, and the tap array it designed within the test's reach.
class Stage : public SDomainIIR {
  public:
    void Set(double sample_rate, double gain, const Roots& r) {
        SampleRate = sample_rate;
        m_dGain = gain;
        SetReal(m_RealPoles, r.real_poles);
        SetComplex(m_ComplexConjugatePoles, r.complex_poles);
        SetReal(m_RealZeros, r.real_zeros);
        SetComplex(m_ComplexConjugateZeros, r.complex_zeros);
    }

    std::vector<double> Taps() const {
        return m_Taps == nullptr ? std::vector<double>()
                                 : std::vector<double>(m_Taps, m_Taps + m_iNumTaps);
    }
    const double* TapArray() const { return m_Taps; }

    double Step(double x) { return ports_.Step(x); }
    std::vector<double> Filter(const std::vector<double>& input) {
        std::vector<double> y;
        for (double x : input) y.push_back(Step(x));
        return y;
    }

  private:
    static void SetReal(QuillonModelBuilder::Matrix<double>& m, const std::vector<double>& v) {
        const size_t shape[] = {v.empty() ? 0u : 1u, v.size()};
        m.ResizeMultidimensional(2, shape);
        m.CopyFrom(v.data(), v.size());
    }
    static void SetComplex(QuillonModelBuilder::Matrix<Complex>& m, const std::vector<Complex>& v) {
        const size_t shape[] = {v.empty() ? 0u : 1u, v.size()};
        m.ResizeMultidimensional(2, shape);
        for (size_t i = 0; i < v.size(); ++i) m.GetBuffer()[i] = v[i];
    }

    quillon_test::SingleItemPorts<Stage> ports_{*this, m_dInput, m_dOutput[0]};
};

// ---- Independent route: the bilinear image of each factor, expanded -----

// s - r with s = m (1 - z^-1) / (1 + z^-1), times (1 + z^-1).
std::vector<Complex> Linear(Complex r, double m) { return {m - r, -(m + r)}; }

template <class T>
std::vector<T> Mul(const std::vector<T>& a, const std::vector<T>& b) {
    std::vector<T> p(a.size() + b.size() - 1, T(0));
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j) p[i + j] += a[i] * b[j];
    return p;
}

Poly Real3(const std::vector<Complex>& p) {
    Poly r(3, 0.0);
    for (size_t i = 0; i < p.size(); ++i) r[i] = p[i].real();
    return r;
}

Poly Single(double r, double m) { return Real3(Linear(r, m)); }
Poly Padded(double r, double m) { return Real3(Mul(Linear(r, m), {1.0, 1.0})); }
Poly Pair(double a, double b, double m) { return Real3(Mul(Linear(a, m), Linear(b, m))); }
Poly ConjugatePair(Complex c, double m) {
    return Real3(Mul(Linear(c, m), Linear(std::conj(c), m)));
}
const Poly kNeutral2 = {1.0, 2.0, 1.0};
const Poly kNeutral1 = {1.0, 1.0, 0.0};

struct Section {
    Poly num;
    Poly den;
};

// ---- Filters used across the tests ---------------------------------------

struct Filter {
    const char* name;
    double sample_rate;
    double gain;
    bool defaults;  // keep the constructor's Butterworth parameters
    Roots roots;
    // Expected sections as expanded factors, or null when not checked.
    std::function<std::vector<Section>(const Roots&, double m)> layout;
};

void PrintTo(const Filter& f, std::ostream* os) { *os << f.name; }

const Roots kButterworth = {
    {-650148.0708064173},
    {{-200906.8027392695, 618327.5592971661}, {-525980.8381424781, 382147.44782641466}},
    {},
    {}};

// Receiver stage rows: K, p1, p2 = p3, z (rad/s), at SampleRate 1e12.
Roots ReceiverRow(double p1, double p2, double z) { return {{p1, p2, p2}, {}, {z}, {}}; }
const double kC1Row5Gain = 1.8647831774813491e+22;
const Roots kC1Row5 = ReceiverRow(-63628649385.35316, -63689780878.29855, -6759384082.961474);

const std::vector<Filter>& Filters() {
    static const std::vector<Filter> filters = {
        {"butterworth_defaults", 1000000.0, 1.1616128054708951e+29, true, kButterworth,
         [](const Roots& r, double m) {
             return std::vector<Section>{{kNeutral2, ConjugatePair(r.complex_poles[0], m)},
                                         {kNeutral2, ConjugatePair(r.complex_poles[1], m)},
                                         {kNeutral1, Single(r.real_poles[0], m)}};
         }},
        {"one_real_pole",
         1000000.0,
         1e5,
         false,
         {{-1e5}, {}, {}, {}},
         [](const Roots& r, double m) {
             return std::vector<Section>{{kNeutral1, Single(r.real_poles[0], m)}};
         }},
        {"receiver_c1_row5", 1e12, kC1Row5Gain, false, kC1Row5,
         [](const Roots& r, double m) {
             return std::vector<Section>{
                 {Padded(r.real_zeros[0], m), Pair(r.real_poles[0], r.real_poles[1], m)},
                 {kNeutral1, Single(r.real_poles[2], m)}};
         }},
        {"one_real_zero",
         1000000.0,
         3.0,
         false,
         {{}, {}, {-3e5}, {}},
         [](const Roots& r, double m) {
             return std::vector<Section>{{Single(r.real_zeros[0], m), kNeutral1}};
         }},
        {"two_real_poles_one_zero",
         1000000.0,
         2e10,
         false,
         {{-1e5, -4e5}, {}, {-5e4}, {}},
         [](const Roots& r, double m) {
             return std::vector<Section>{
                 {Padded(r.real_zeros[0], m), Pair(r.real_poles[0], r.real_poles[1], m)}};
         }},
        {"more_zeros_than_poles",
         1000000.0,
         1e-20,
         false,
         {{-1e5}, {}, {-2e5, -3e5, -4e5}, {{-1e5, 2e5}}},
         [](const Roots& r, double m) {
             return std::vector<Section>{
                 {ConjugatePair(r.complex_zeros[0], m), Padded(r.real_poles[0], m)},
                 {Pair(r.real_zeros[0], r.real_zeros[1], m), kNeutral2},
                 {Single(r.real_zeros[2], m), kNeutral1}};
         }},
        {"odd_real_pole_in_even_design",
         1000000.0,
         5.0,
         false,
         {{-2e5}, {{-1e5, 3e5}}, {-1e5, -2e5, -3e5, -6e5}, {}},
         [](const Roots& r, double m) {
             return std::vector<Section>{
                 {Pair(r.real_zeros[0], r.real_zeros[1], m), ConjugatePair(r.complex_poles[0], m)},
                 {Pair(r.real_zeros[2], r.real_zeros[3], m), Padded(r.real_poles[0], m)}};
         }},
        // Receiver rows for the frequency-response check only: table C1 row
        // 0 and table W2 row 0 (zero beyond the poles).
        {"receiver_c1_row0", 1e12, 6.380332806809143e+21, false,
         ReceiverRow(-66083007478.825066, -61944456681.92383, -19206616220.2602), nullptr},
        {"receiver_w2_row0", 1e12, 8.22708567807035e+21, false,
         ReceiverRow(-181876069068.95908, -129247070120.60753, -185259922368.1154), nullptr},
    };
    return filters;
}

void Configure(Stage& stage, const Filter& f) {
    if (!f.defaults) stage.Set(f.sample_rate, f.gain, f.roots);
}

void ExpectRatios(const double* got, const Poly& expected, const char* what, size_t section) {
    double scale = 0.0;
    for (double c : expected) scale = std::max(scale, std::fabs(c / expected[0]));
    for (size_t i = 1; i < 3; ++i) {
        const double want = expected[i] / expected[0];
        if (want == 0.0) {
            EXPECT_EQ(got[i] / got[0], 0.0) << what << " " << i << " of section " << section;
        } else {
            EXPECT_NEAR(got[i] / got[0], want, kDesignTol * scale)
                << what << " " << i << " of section " << section;
        }
    }
}

class SDomainLayout : public testing::TestWithParam<Filter> {};

// Which factor lands in which section, every D0 normalised to 1, and the
// gain |K| * prod(N0/D0) shared equally: every section's N0 is f with
// f^n equal to that product.
TEST_P(SDomainLayout, SectionsMatchTheExpandedFactors) {
    const Filter& f = GetParam();
    Stage stage;
    Configure(stage, f);
    ASSERT_TRUE(stage.Initialize());
    const double m = 2.0 * f.sample_rate;
    const std::vector<Section> expected = f.layout(f.roots, m);
    const std::vector<double> taps = stage.Taps();
    ASSERT_EQ(taps.size(), 6 * expected.size());

    double gain = std::fabs(f.gain);
    for (size_t s = 0; s < expected.size(); ++s) {
        const double* t = &taps[6 * s];
        EXPECT_EQ(t[3], 1.0) << "D0 of section " << s;
        EXPECT_EQ(t[0], taps[0]) << "N0 of section " << s;
        ExpectRatios(t, expected[s].num, "numerator", s);
        ExpectRatios(t + 3, expected[s].den, "denominator", s);
        gain *= expected[s].num[0] / expected[s].den[0];
    }
    const double share = std::pow(gain, 1.0 / double(expected.size()));
    EXPECT_NEAR(taps[0], share, kDesignTol * share);
}

std::vector<Filter> LayoutFilters() {
    std::vector<Filter> out;
    for (const Filter& f : Filters())
        if (f.layout) out.push_back(f);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Cases, SDomainLayout, testing::ValuesIn(LayoutFilters()),
                         [](const testing::TestParamInfo<Filter>& info) {
                             return std::string(info.param.name);
                         });

// H(s) = |K| * prod(s - z) / prod(s - p), conjugate pairs expanded.
Complex AnalyticResponse(const Filter& f, Complex s) {
    Complex h = std::fabs(f.gain);
    for (double z : f.roots.real_zeros) h *= s - z;
    for (Complex c : f.roots.complex_zeros) h *= (s - c) * (s - std::conj(c));
    for (double p : f.roots.real_poles) h /= s - p;
    for (Complex d : f.roots.complex_poles) h /= (s - d) * (s - std::conj(d));
    return h;
}

Complex CascadeResponse(const std::vector<double>& taps, Complex zinv) {
    Complex h = 1.0;
    for (size_t s = 0; 6 * s < taps.size(); ++s) {
        const double* t = &taps[6 * s];
        h *= (t[0] + zinv * (t[1] + zinv * t[2])) / (t[3] + zinv * (t[4] + zinv * t[5]));
    }
    return h;
}

class SDomainResponse : public testing::TestWithParam<Filter> {};

// The cascade built from the taps equals H(s) at s = 2 SampleRate
// (1 - z^-1)/(1 + z^-1) on the unit circle, from DC to near Nyquist.
TEST_P(SDomainResponse, CascadeMatchesTheBilinearImageOfHs) {
    const Filter& f = GetParam();
    Stage stage;
    Configure(stage, f);
    ASSERT_TRUE(stage.Initialize());
    const std::vector<double> taps = stage.Taps();
    for (double fraction : {0.0, 1e-3, 0.01, 0.05, 0.1, 0.25, 0.45}) {
        const Complex zinv = std::polar(1.0, -kTwoPi * fraction);
        const Complex s = 2.0 * f.sample_rate * (1.0 - zinv) / (1.0 + zinv);
        const Complex want = AnalyticResponse(f, s);
        const Complex got = CascadeResponse(taps, zinv);
        EXPECT_LE(std::abs(got - want), kResponseTol * std::abs(want))
            << "at " << fraction << " of SampleRate: got " << got << ", want " << want;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SDomainResponse, testing::ValuesIn(Filters()),
                         [](const testing::TestParamInfo<Filter>& info) {
                             return std::string(info.param.name);
                         });

// ---- The design to the last bit ----------------------------------------

// The operations of the design written out for two fixed shapes, in the
// order that fixes the result: every section divided by its D0, the leading
// numerator coefficients gathered into one gain g = |K| * N0 * N0 ...,
// then f = g^(1/n) multiplied into every numerator.
std::vector<double> Normalised(std::vector<double> t, double gain) {
    const size_t n = t.size() / 6;
    for (size_t s = 0; s < n; ++s) {
        double* c = &t[6 * s];
        for (int i : {0, 1, 2, 4, 5}) c[i] = c[i] / c[3];
        c[3] = 1.0;
    }
    double g = std::fabs(gain);
    for (size_t s = 0; s < n; ++s) {
        double* c = &t[6 * s];
        g = g * c[0];
        c[1] = c[1] / c[0];
        c[2] = c[2] / c[0];
        c[0] = 1.0;
    }
    const double f = std::pow(g, 1.0 / double(n));
    for (size_t s = 0; s < n; ++s)
        for (int i : {0, 1, 2}) t[6 * s + i] = t[6 * s + i] * f;
    return t;
}

// Three real poles p0, p1, p2 and one real zero z: the pair (p0, p1) and
// the padded zero in section 0, the first-order p2 in section 1.
std::vector<double> ReceiverStageTaps(double rate, double gain, const Roots& r) {
    const double T = 1.0 / rate, m = 2.0 / T;
    const double a = r.real_poles[0], b = r.real_poles[1], p2 = r.real_poles[2];
    const double z = r.real_zeros[0];
    return Normalised({m - z, -2.0 * z, -(m + z),                                  //
                       (m - b) * (m - a), -(m - b) * (a + m) - (m - a) * (b + m),  //
                       (b + m) * (a + m),                                          //
                       1.0, 1.0, 0.0, m - p2, -(m + p2), 0.0},
                      gain);
}

// Two conjugate pole pairs and one real pole (fifth order): the pairs in
// sections 0 and 1, the real pole first-order in section 2.
std::vector<double> ButterworthTaps(double rate, double gain, const Roots& r) {
    const double T = 1.0 / rate, m = 2.0 / T, l = 4.0 / (T * T);
    std::vector<double> t;
    for (const Complex& d : r.complex_poles) {
        const double re = d.real(), im = d.imag(), q = re * re + im * im;
        const double c = 4.0 * re / T;
        t.insert(t.end(), {1.0, 2.0, 1.0, (l - c) + q, 2.0 * (q - l), q + (c + l)});
    }
    const double p = r.real_poles[0];
    t.insert(t.end(), {1.0, 1.0, 0.0, m - p, -(m + p), 0.0});
    return Normalised(t, gain);
}

TEST(SDomainIIRTest, DesignIsFixedToTheLastBit) {
    struct Row {
        const char* name;
        double rate, gain;
        Roots roots;
        std::vector<double> (*reference)(double, double, const Roots&);
    };
    const Row rows[] = {
        {"c1_row5", 1e12, kC1Row5Gain, kC1Row5, ReceiverStageTaps},
        {"w2_row0", 1e12, 8.22708567807035e+21,
         ReceiverRow(-181876069068.95908, -129247070120.60753, -185259922368.1154),
         ReceiverStageTaps},
        {"l_row15", 1e12, 4.450586565695972e+22,
         ReceiverRow(-72023817585.19414, -68187259426.44127, -3903594707.62344), ReceiverStageTaps},
        {"c1_row0_other_rate", 2.5e11, 6.380332806809143e+21,
         ReceiverRow(-66083007478.825066, -61944456681.92383, -19206616220.2602),
         ReceiverStageTaps},
        {"butterworth", 1000000.0, 1.1616128054708951e+29, kButterworth, ButterworthTaps},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Stage stage;
        stage.Set(row.rate, row.gain, row.roots);
        ASSERT_TRUE(stage.Initialize());
        EXPECT_EQ(stage.Taps(), row.reference(row.rate, row.gain, row.roots));
    }
}

// ---- Behaviour of the block ----------------------------------------------

const std::vector<double> kInput = {1.0, -0.5, 0.25, 2.0, 0.0, 0.0, -1.0, 3.0, 0.5, 0.0, 7.0};

TEST(SDomainIIRTest, ConstructorDefaults) {
    Stage stage;
    EXPECT_EQ(stage.SampleRate, 1000000.0);
    EXPECT_EQ(stage.m_dGain, 1.1616128054708951e+29);
    ASSERT_EQ(stage.m_RealPoles.NumElements(), 1u);
    EXPECT_EQ(stage.m_RealPoles.Dimension(0), 1u);
    EXPECT_EQ(stage.m_RealPoles.GetBuffer()[0], -650148.0708064173);
    ASSERT_EQ(stage.m_ComplexConjugatePoles.NumElements(), 2u);
    EXPECT_EQ(stage.m_ComplexConjugatePoles.Dimension(1), 2u);
    EXPECT_EQ(stage.m_ComplexConjugatePoles.GetBuffer()[0],
              Complex(-200906.8027392695, 618327.5592971661));
    EXPECT_EQ(stage.m_ComplexConjugatePoles.GetBuffer()[1],
              Complex(-525980.8381424781, 382147.44782641466));
    EXPECT_EQ(stage.m_RealZeros.NumElements(), 0u);
    EXPECT_EQ(stage.m_RealZeros.Dimension(0), 0u);
    EXPECT_EQ(stage.m_ComplexConjugateZeros.NumElements(), 0u);
    EXPECT_EQ(stage.m_FreqUnit, SDomainIIR::eRad);
    EXPECT_EQ(stage.TapArray(), nullptr);
    EXPECT_EQ(stage.m_dOutput.GetSize(), 1u);
}

TEST(SDomainIIRTest, DefaultButterworthSettlesToAConstantInput) {
    Stage stage;
    ASSERT_TRUE(stage.Initialize());
    double y = 0.0;
    for (int k = 0; k < 2000; ++k) y = stage.Step(1.0);
    EXPECT_NEAR(y, 1.0, kSettleTol);
}

// One real pole -a with K = a: N0 = N1 = a/(m+a), N2 = 0,
// D1 = -(m-a)/(m+a), D2 = 0.
TEST(SDomainIIRTest, OneRealPoleClosedForm) {
    const double rate = 1000000.0, a = 1e5, m = 2.0 * rate;
    Stage stage;
    stage.Set(rate, a, {{-a}, {}, {}, {}});
    ASSERT_TRUE(stage.Initialize());
    const std::vector<double> t = stage.Taps();
    ASSERT_EQ(t.size(), 6u);
    EXPECT_NEAR(t[0], a / (m + a), kClosedFormTol * (a / (m + a)));
    EXPECT_NEAR(t[1], a / (m + a), kClosedFormTol * (a / (m + a)));
    EXPECT_EQ(t[2], 0.0);
    EXPECT_EQ(t[3], 1.0);
    EXPECT_NEAR(t[4], -(m - a) / (m + a), kClosedFormTol);
    EXPECT_EQ(t[5], 0.0);
}

// Pole and zero values in Hz design exactly the taps of the same values
// times 2*pi in rad/s; the lists keep their Hz values, so a second
// Initialize designs the same taps again.
TEST(SDomainIIRTest, HertzEqualsRadiansTimesTwoPi) {
    const Roots hz_cases[] = {
        {{-1.0}, {}, {}, {}},
        {{-2e4, -3e4, -5e4}, {{-2e4, 3e4}}, {-5e3}, {{-1e4, 2e4}}},
    };
    for (const Roots& hz : hz_cases) {
        Roots rad = hz;
        for (double& v : rad.real_poles) v *= kTwoPi;
        for (double& v : rad.real_zeros) v *= kTwoPi;
        for (Complex& c : rad.complex_poles) c = {c.real() * kTwoPi, c.imag() * kTwoPi};
        for (Complex& c : rad.complex_zeros) c = {c.real() * kTwoPi, c.imag() * kTwoPi};

        Stage in_hz, in_rad;
        in_hz.Set(1000000.0, 1e12, hz);
        in_hz.m_FreqUnit = SDomainIIR::eHz;
        in_rad.Set(1000000.0, 1e12, rad);
        ASSERT_TRUE(in_hz.Initialize());
        ASSERT_TRUE(in_rad.Initialize());
        const std::vector<double> taps = in_hz.Taps();
        EXPECT_EQ(taps, in_rad.Taps());

        for (size_t i = 0; i < hz.real_poles.size(); ++i)
            EXPECT_EQ(in_hz.m_RealPoles.GetBuffer()[i], hz.real_poles[i]);
        for (size_t i = 0; i < hz.complex_zeros.size(); ++i)
            EXPECT_EQ(in_hz.m_ComplexConjugateZeros.GetBuffer()[i], hz.complex_zeros[i]);
        ASSERT_TRUE(in_hz.Initialize());
        EXPECT_EQ(in_hz.Taps(), taps);
    }
}

TEST(SDomainIIRTest, NoRootsScalesByTheGain) {
    Stage stage;
    stage.Set(1000000.0, -2.0, {});
    ASSERT_TRUE(stage.Initialize());
    EXPECT_EQ(stage.Taps(), (std::vector<double>{2.0, 0.0, 0.0, 1.0, 0.0, 0.0}));
    for (double x : kInput) EXPECT_EQ(stage.Step(x), -2.0 * x) << "input " << x;
}

// A negative K runs the |K| design and negates only the final output.
TEST(SDomainIIRTest, NegativeGainNegatesTheMagnitudeDesign) {
    Stage negative, positive;
    negative.Set(1e12, -kC1Row5Gain, kC1Row5);
    positive.Set(1e12, kC1Row5Gain, kC1Row5);
    ASSERT_TRUE(negative.Initialize());
    ASSERT_TRUE(positive.Initialize());
    EXPECT_EQ(negative.Taps(), positive.Taps());
    for (int k = 0; k < 200; ++k) {
        const double x = std::sin(0.3 * k) + (k % 7 == 0 ? 1.0 : 0.0);
        EXPECT_EQ(negative.Step(x), -positive.Step(x)) << "sample " << k;
    }
}

TEST(SDomainIIRTest, NegationLeavesEarlierSectionOutputsAlone) {
    Stage negative, positive;
    double items_neg[2] = {0.0, 0.0}, items_pos[2] = {0.0, 0.0};
    for (Stage* s : {&negative, &positive}) {
        s->Set(1e12, s == &negative ? -kC1Row5Gain : kC1Row5Gain, kC1Row5);
        double* items = s == &negative ? items_neg : items_pos;
        s->m_dOutput.Initialize(2);
        s->m_dOutput[0].SetBuffer(&items[0], 1, 1, 0);
        s->m_dOutput[1].SetBuffer(&items[1], 1, 1, 0);
        ASSERT_TRUE(s->Initialize());
    }
    for (double x : kInput) {
        negative.m_dInput[0] = x;
        positive.m_dInput[0] = x;
        negative.Run();
        positive.Run();
        EXPECT_EQ(items_neg[0], -items_pos[0]);
        EXPECT_EQ(items_neg[1], items_pos[1]);
    }
}

struct BadDesign {
    const char* name;
    double sample_rate;
    double gain;
    bool defaults;
    Roots roots;
    const char* message;
};

void PrintTo(const BadDesign& c, std::ostream* os) { *os << c.name; }

const BadDesign kBadDesigns[] = {
    {"zero_rate", 0.0, 1.0, true, {}, kBadRate},
    {"negative_rate", -1.0, 1.0, true, {}, kBadRate},
    {"nan_rate", std::numeric_limits<double>::quiet_NaN(), 1.0, true, {}, kBadRate},
    // A pole at 2*SampleRate (exact in binary at this rate) zeroes D0.
    {"pole_at_twice_rate",
     1048576.0,
     1.0,
     false,
     {{2097152.0}, {}, {}, {}},
     QUILLON_NOT_FINITE_AT("1.04858e+06")},
    // A pole above 2*SampleRate makes the gain product negative, which
    // has no real square root.
    {"pole_above_twice_rate",
     1000000.0,
     1.0,
     false,
     {{3e6, -1e5, -1e5, -1e5}, {}, {}, {}},
     QUILLON_NOT_FINITE_AT("1e+06")},
    // +inf passes the positive test; it is named before any design.
    {"infinite_rate",
     std::numeric_limits<double>::infinity(),
     1.0,
     true,
     {},
     "SampleRate must be a finite number, not inf\n"},
    {"rate_too_large", 1e200, 1.0, true, {}, QUILLON_NOT_FINITE_AT("1e+200")},
    {"nan_gain",
     1000000.0,
     std::numeric_limits<double>::quiet_NaN(),
     false,
     {{-1e5}, {}, {}, {}},
     QUILLON_NOT_FINITE_AT("1e+06")},
};

class SDomainBadDesign : public testing::TestWithParam<BadDesign> {};

// The failure posts one line and returns false; the taps and the filter
// state of the last good design stay as they were, so the output goes on as
// if the failed call had not happened.
TEST_P(SDomainBadDesign, FailsAndLeavesTheFilterAlone) {
    const BadDesign& c = GetParam();
    Stage stage, reference;
    ASSERT_TRUE(stage.Initialize());
    ASSERT_TRUE(reference.Initialize());
    for (double x : kInput) {
        reference.Step(x);
        stage.Step(x);
    }
    const std::vector<double> taps = stage.Taps();
    const double* tap_array = stage.TapArray();

    const double good_rate = stage.SampleRate, good_gain = stage.m_dGain;
    if (c.defaults) {
        stage.SampleRate = c.sample_rate;
        stage.m_dGain = c.gain;
    } else {
        stage.Set(c.sample_rate, c.gain, c.roots);
    }
    CaptureStderr();
    EXPECT_FALSE(stage.Initialize());
    EXPECT_EQ(GetCapturedStderr(), c.message);
    EXPECT_EQ(stage.TapArray(), tap_array);
    EXPECT_EQ(stage.Taps(), taps);

    stage.SampleRate = good_rate;
    stage.m_dGain = good_gain;
    for (double x : kInput) EXPECT_EQ(stage.Step(x), reference.Step(x));
}

INSTANTIATE_TEST_SUITE_P(Cases, SDomainBadDesign, testing::ValuesIn(kBadDesigns),
                         [](const testing::TestParamInfo<BadDesign>& info) {
                             return std::string(info.param.name);
                         });

TEST(SDomainIIRTest, MoreOutputsThanSectionsPassesTheCascadeError) {
    Stage stage;
    stage.Set(1000000.0, 1e5, {{-1e5}, {}, {}, {}});
    stage.m_dOutput.Initialize(2);
    CaptureStderr();
    EXPECT_FALSE(stage.Initialize());
    EXPECT_EQ(GetCapturedStderr(),
              "The number of outputs must be less than or equal to the number of biquads in the "
              "cascade.  Currently, there are 2 outputs and 1 biquads.\n");
}

TEST(SDomainIIRTest, SecondInitializeRestoresZeroState) {
    Stage stage;
    stage.Set(1e12, kC1Row5Gain, kC1Row5);
    ASSERT_TRUE(stage.Initialize());
    const std::vector<double> first = stage.Filter(kInput);
    ASSERT_TRUE(stage.Initialize());
    EXPECT_EQ(stage.Filter(kInput), first);
}

TEST(SDomainIIRTest, FinalizeFreesTheTapsAndAllowsANewDesign) {
    Stage stage;
    ASSERT_TRUE(stage.Initialize());
    const std::vector<double> first = stage.Filter(kInput);
    EXPECT_TRUE(stage.Finalize());
    EXPECT_EQ(stage.TapArray(), nullptr);
    ASSERT_TRUE(stage.Initialize());
    EXPECT_EQ(stage.Filter(kInput), first);
}

TEST(SDomainIIRTest, RunAllocatesNothing) {
    Stage stage;
    stage.m_dGain = -stage.m_dGain;
    ASSERT_TRUE(stage.Initialize());
    const size_t before = AllocationCount();
    for (int k = 0; k < 1000; ++k) stage.Run();
    EXPECT_EQ(AllocationCount(), before);
}

}  // namespace
