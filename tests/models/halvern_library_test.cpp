// Halvern_x64 driven through its real entry points, loaded with dlopen as a
// channel simulator loads it.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "blocks/bessel_lpf.h"
#include "host/ami_library.h"

namespace {

using quillon_host::AmiLibrary;

constexpr int kNineParameters = 9;
const char* const kParameterOrder[kNineParameters] = {
    "PRE", "DE", "VOD", "EN_LIMIT", "EN_DE", "EN_PRE", "Corner", "BitRate", "SamplesPerBit"};

std::string UnreadableSentence(const char* parameter) {
    return std::string("The IBIS-AMI model, Halvern, is unable to initialize the parameter ") +
           parameter + " from the AMI_Init arguments.  The model will use the default setting. ";
}

class HalvernLibrary : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::string error;
        library_ = AmiLibrary::Load(HALVERN_LIBRARY_PATH, error).release();
        ASSERT_NE(library_, nullptr) << error;
    }
    static void TearDownTestSuite() {
        delete library_;
        library_ = nullptr;
    }

    struct Instance {
        void* handle = nullptr;
        long init_result = -1;
        char* msg = nullptr;
    };

    static Instance Open(const std::string& parameters, double sample_interval = 1e-12,
                         double bit_time = 1e-10) {
        Instance i;
        std::vector<char> text(parameters.begin(), parameters.end());
        text.push_back('\0');
        double impulse[1] = {1.0};
        i.init_result = library_->init_function()(impulse, 1, 0, sample_interval, bit_time,
                                                  text.data(), nullptr, &i.handle, &i.msg);
        return i;
    }

    static long GetWave(Instance& i, double* wave, long size, double* clock_times) {
        return library_->get_wave_function()(wave, size, clock_times, nullptr, i.handle);
    }

    static long Close(Instance& i) { return library_->close_function()(i.handle); }

    // Runs `input` through a fresh instance in blocks of `block` samples.
    static std::vector<double> RunThrough(const std::string& parameters, std::vector<double> wave,
                                          size_t block) {
        Instance i = Open(parameters);
        EXPECT_EQ(i.init_result, 1) << (i.msg ? i.msg : "");
        std::vector<double> clock(block + 1);
        for (size_t start = 0; start < wave.size(); start += block) {
            const size_t n = std::min(block, wave.size() - start);
            EXPECT_EQ(GetWave(i, wave.data() + start, static_cast<long>(n), clock.data()), 1);
        }
        EXPECT_EQ(Close(i), 1);
        return wave;
    }

    static AmiLibrary* library_;
};

AmiLibrary* HalvernLibrary::library_ = nullptr;

// ---------------------------------------------------------------- messages

TEST_F(HalvernLibrary, UnreadableParametersGiveOneSentenceEachInTableOrder) {
    struct Case {
        const char* parameters;
        const char* skipped;  // the one parameter that was read, or null
    };
    const Case cases[] = {
        {"", nullptr},
        {"(Halvern (PRE 1", nullptr},  // unbalanced: rejected by the parser
        {"Halvern (PRE 1)", nullptr},  // does not start with a parenthesis
        {"(Halvern (VOD 2))", "VOD"},
        {"(Halvern (VOD 2) (PRE \"1\"))", "VOD"},  // a quoted PRE is a string
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameters);
        Instance i = Open(c.parameters);
        EXPECT_EQ(i.init_result, 1);
        std::string expected;
        for (const char* p : kParameterOrder) {
            if (c.skipped == nullptr || std::strcmp(p, c.skipped) != 0) {
                expected += UnreadableSentence(p);
            }
        }
        ASSERT_NE(i.msg, nullptr);
        EXPECT_EQ(std::string(i.msg), expected);
        EXPECT_EQ(Close(i), 1);
    }
}

TEST_F(HalvernLibrary, FullParameterStringLeavesMsgUntouched) {
    char marker[] = "untouched";
    Instance i;
    i.msg = marker;
    std::string text =
        "(Halvern (PRE 1) (DE 1) (VOD 2) (EN_LIMIT 1) (EN_DE 1) (EN_PRE 1) (Corner \"Fast\") "
        "(BitRate 1e10) (SamplesPerBit 100))";
    i.init_result = library_->init_function()(nullptr, 0, 0, 1e-12, 1e-10, &text[0], nullptr,
                                              &i.handle, &i.msg);
    EXPECT_EQ(i.init_result, 1);
    EXPECT_EQ(i.msg, marker);
    EXPECT_EQ(Close(i), 1);
}

TEST_F(HalvernLibrary, SampleRateNotPositiveFailsSetup) {
    const char* cases[] = {"(Halvern (SamplesPerBit 0))", "(Halvern (BitRate -1e10))"};
    for (const char* parameters : cases) {
        SCOPED_TRACE(parameters);
        testing::internal::CaptureStderr();
        Instance i = Open(parameters);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(i.init_result, 0);
        ASSERT_NE(i.handle, nullptr);
        ASSERT_NE(i.msg, nullptr);
        const std::string msg(i.msg);
        const std::string setup = "Error occurred in Halvern::Setup(). ";
        ASSERT_GE(msg.size(), setup.size());
        EXPECT_EQ(msg.substr(msg.size() - setup.size()), setup);
        EXPECT_EQ(msg.find("Initialize"), std::string::npos);
        EXPECT_NE(err.find("SampleRate must be >0\n"), std::string::npos) << err;

        // An instance whose set-up failed refuses to run and still closes.
        double wave[4] = {1, 2, 3, 4};
        double clock[5] = {7, 7, 7, 7, 7};
        EXPECT_EQ(GetWave(i, wave, 4, clock), 0);
        EXPECT_EQ(wave[0], 1.0);
        EXPECT_EQ(clock[0], 7.0);
        EXPECT_EQ(Close(i), 1);
    }
}

TEST_F(HalvernLibrary, MultiplexerOutOfRangeFailsEveryGetWaveAndKeepsTheWave) {
    struct Case {
        const char* parameters;
        const char* mux_line;
    };
    const Case cases[] = {
        {"(Halvern (VOD 4))",
         "Control input signal value is equal to 4.  There are 4 inputs connected.  The valid "
         "control input range is [0,3]."},
        {"(Halvern (VOD -1))",
         "Control input signal value is equal to -1.  There are 4 inputs connected.  The valid "
         "control input range is [0,3]."},
        {"(Halvern (EN_LIMIT 2) (EN_PRE 1) (PRE 3) (EN_DE 1) (DE 3))",
         "Control input signal value is equal to 30.  There are 16 inputs connected.  The valid "
         "control input range is [0,15]."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameters);
        Instance i = Open(c.parameters);
        ASSERT_EQ(i.init_result, 1);
        const std::string handed_out = i.msg ? i.msg : "";
        for (int call = 0; call < 3; ++call) {
            double wave[3] = {0.25, -0.5, 0.75};
            double clock[4] = {9, 9, 9, 9};
            testing::internal::CaptureStderr();
            EXPECT_EQ(GetWave(i, wave, 3, clock), 0);
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(wave[0], 0.25);
            EXPECT_EQ(wave[1], -0.5);
            EXPECT_EQ(wave[2], 0.75);
            EXPECT_EQ(clock[0], -1.0);
            EXPECT_EQ(clock[1], 9.0);
            EXPECT_EQ(err, std::string(c.mux_line) + "\n");
        }
        // The Run sentences stay with the instance: the text handed out by
        // AMI_Init is unchanged and still readable.
        EXPECT_EQ(std::string(i.msg ? i.msg : ""), handed_out);
        EXPECT_EQ(Close(i), 1);
    }
}

TEST_F(HalvernLibrary, HandedOutTextSurvivesManyLaterSentences) {
    Instance i = Open("(Halvern (VOD 7))");
    ASSERT_NE(i.msg, nullptr);
    const char* before = i.msg;
    const std::string copy(i.msg);
    testing::internal::CaptureStderr();
    for (int call = 0; call < 2000; ++call) {  // each appends a Run sentence
        double wave[1] = {0.0};
        double clock[2];
        GetWave(i, wave, 1, clock);
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(i.msg, before);
    EXPECT_EQ(std::string(i.msg), copy);
    EXPECT_EQ(Close(i), 1);
}

// ------------------------------------------------------- entry-point edges

TEST_F(HalvernLibrary, ClockTimesGetOnlyTheEndMarker) {
    const double kGuard = 12345.0;
    struct Case {
        long wave_size;
        double bit_time;
        long result;
        bool marker_written;
    };
    const Case cases[] = {
        {0, 1e-10, 1, false},
        {1, 1e-10, 1, true},
        {1000, 1e-10, 1, true},
        {5, 1e-14, 1, true},  // samples per bit rounds to 0: only the first entry
        {5, std::numeric_limits<double>::infinity(), 1, true},
        {5, std::nan(""), 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wave_size);
        SCOPED_TRACE(c.bit_time);
        Instance i = Open("(Halvern)", 1e-12, c.bit_time);
        ASSERT_EQ(i.init_result, 1);
        std::vector<double> wave(c.wave_size + 2, kGuard);
        std::vector<double> clock(c.wave_size + 3, kGuard);
        for (long n = 0; n < c.wave_size; ++n) wave[n + 1] = 0.001 * n;
        EXPECT_EQ(GetWave(i, wave.data() + 1, c.wave_size, clock.data() + 1), c.result);
        EXPECT_EQ(wave.front(), kGuard);
        EXPECT_EQ(wave.back(), kGuard);
        EXPECT_EQ(clock[0], kGuard);
        EXPECT_EQ(clock[1], c.marker_written ? -1.0 : kGuard);
        for (size_t n = 2; n < clock.size(); ++n) ASSERT_EQ(clock[n], kGuard) << n;
        EXPECT_EQ(Close(i), 1);
    }
}

TEST_F(HalvernLibrary, RefusesNullPointersAndNegativeSizes) {
    double wave[2] = {0.5, 0.5};
    double clock[3] = {4, 4, 4};
    void* handle = nullptr;
    char* msg = nullptr;
    char text[] = "(Halvern)";
    auto init = library_->init_function();
    EXPECT_EQ(init(nullptr, 0, 0, 1e-12, 1e-10, text, nullptr, nullptr, &msg), 0);
    handle = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(init(nullptr, 0, 0, 1e-12, 1e-10, text, nullptr, &handle, nullptr), 0);
    EXPECT_EQ(handle, nullptr);

    Instance i = Open("(Halvern)");
    ASSERT_EQ(i.init_result, 1);
    EXPECT_EQ(GetWave(i, nullptr, 2, clock), 0);
    EXPECT_EQ(GetWave(i, wave, 2, nullptr), 0);
    EXPECT_EQ(GetWave(i, wave, -1, clock), 0);
    EXPECT_EQ(library_->get_wave_function()(wave, 2, clock, nullptr, nullptr), 0);
    EXPECT_EQ(wave[0], 0.5);
    EXPECT_EQ(clock[0], 4.0);
    EXPECT_EQ(library_->close_function()(nullptr), 0);
    EXPECT_EQ(Close(i), 1);

    // A null parameter string is an unreadable one.
    Instance n;
    n.init_result = init(nullptr, 0, 0, 1e-12, 1e-10, nullptr, nullptr, &n.handle, &n.msg);
    EXPECT_EQ(n.init_result, 1);
    ASSERT_NE(n.msg, nullptr);
    EXPECT_EQ(std::string(n.msg).rfind(UnreadableSentence("PRE"), 0), 0u);
    EXPECT_EQ(Close(n), 1);
}

// ------------------------------------------------------------ the network

// An independent model of the Halvern signal path with jitter off:
// s = A tanh(S x) two samples late, a three-tap FFE at spacing 69, eight
// samples of jitter latency, and the Bessel output filter's taps.
struct Reference {
    double scale, amplitude;
    double c0, c1, c2;
    double sample_rate;

    static std::vector<double> BesselTaps(double sample_rate) {
        QuillonModelBuilder::BesselLPF b;
        b.Bandwidth = 9.2067e9;
        b.BesselOrder = 1;
        b.NumTaps = 64;
        b.SampleRate = sample_rate;
        b.FFTSize = 128;
        double in = 0.0, out = 0.0;
        EXPECT_TRUE(b.Setup());
        b.Input.SetBuffer(&in, 1, 1, 0);
        b.Output.SetBuffer(&out, 1, 1, 0);
        EXPECT_TRUE(b.Initialize());
        std::vector<double> taps;
        for (int k = 0; k < 64; ++k) {
            in = k == 0 ? 1.0 : 0.0;
            b.Run();
            taps.push_back(out);
        }
        return taps;
    }

    std::vector<double> Apply(const std::vector<double>& x) const {
        const size_t n = x.size();
        const int kSpacing = 69, kLatency = 8;
        std::vector<double> u(n, 0.0), ffe(n, 0.0), jit(n, 0.0), y(n, 0.0);
        for (size_t m = 2; m < n; ++m) u[m] = amplitude * std::tanh(scale * x[m - 2]);
        for (size_t m = 0; m < n; ++m) {
            double acc = c0 * u[m];
            if (m >= size_t(kSpacing)) acc += c1 * u[m - kSpacing];
            if (m >= size_t(2 * kSpacing)) acc += c2 * u[m - 2 * kSpacing];
            ffe[m] = acc;
        }
        for (size_t m = kLatency; m < n; ++m) jit[m] = ffe[m - kLatency];
        const std::vector<double> h = BesselTaps(sample_rate);
        for (size_t m = 0; m < n; ++m) {
            double acc = 0.0;
            for (size_t k = 0; k < h.size() && k <= m; ++k) acc += h[k] * jit[m - k];
            y[m] = acc;
        }
        return y;
    }
};

std::vector<double> Prbs7Wave(size_t samples, int samples_per_bit, double amplitude) {
    std::vector<double> w(samples);
    unsigned state = 0x7f;
    int bit = 1;
    for (size_t n = 0; n < samples; ++n) {
        if (n % samples_per_bit == 0) {
            const unsigned b = ((state >> 6) ^ (state >> 5)) & 1u;
            state = ((state << 1) | b) & 0x7f;
            bit = static_cast<int>(b);
        }
        w[n] = bit ? amplitude : -amplitude;
    }
    return w;
}

TEST_F(HalvernLibrary, OutputMatchesAnIndependentModelOfTheSignalPath) {
    // Swing pairs and taps as the data sheet of the device lists them.
    const double s0c0 = -0.278032800319572, s0c1 = 1.449042520424153, s0c2 = -0.171009720104581;
    struct Case {
        const char* parameters;
        Reference ref;
    };
    const Case cases[] = {
        {"(Halvern)", {4.30978, 0.52058, s0c0, s0c1, s0c2, 5e11}},
        {"(Halvern (VOD 2))", {3.25214, 0.786989, s0c0, s0c1, s0c2, 5e11}},
        {"(Halvern (VOD 2) (EN_LIMIT 1))", {162.093, 0.475621, s0c0, s0c1, s0c2, 5e11}},
        {"(Halvern (VOD 3) (EN_LIMIT 2) (EN_PRE 0) (PRE 3))",  // EN_LIMIT 2: linear set, stage 0
         {3.12612, 0.852814, s0c0, s0c1, s0c2, 5e11}},
        {"(Halvern (EN_LIMIT 1) (EN_PRE 1) (PRE 1) (EN_DE 1) (DE 1))",  // stage 5
         {171.63, 0.312551, -0.37013815473799627, 1.0, -0.31094093388434296, 5e11}},
        {"(Halvern (EN_LIMIT 1) (EN_PRE 1) (PRE 3) (EN_DE 1) (DE 3) (VOD 1))",  // stage 15
         {167.899, 0.382702, -0.5543488635748449, 1.0, -0.590803361443867, 5e11}},
        {"(Halvern (EN_LIMIT 1) (EN_PRE 1) (PRE 4))",  // setting 4 is stage 4
         {171.63, 0.312551, -0.278032800319572, 1.278032800319572, -0.31094093388434296, 5e11}},
        {"(Halvern (SamplesPerBit 50))",  // only the output filter follows it
         {4.30978, 0.52058, s0c0, s0c1, s0c2, 2.5e11}},
    };
    const std::vector<double> x = Prbs7Wave(3000, 100, 0.4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameters);
        const std::vector<double> expected = c.ref.Apply(x);
        const std::vector<double> got = RunThrough(c.parameters, x, 1000);
        constexpr double kOrderTol = 1e-13;  // same formula, summation order may differ
        for (size_t n = 0; n < x.size(); ++n) {
            ASSERT_NEAR(got[n], expected[n], kOrderTol) << "sample " << n;
        }
    }
}

TEST_F(HalvernLibrary, ImpulseFirstShowsThroughTapC0AfterTheScheduleDelay) {
    std::vector<double> x(400, 0.0);
    x[0] = 1.0;
    const std::vector<double> y = RunThrough("(Halvern)", x, 400);
    const std::vector<double> h = Reference::BesselTaps(5e11);
    // Two samples of schedule delay, eight of jitter latency, then the filter.
    const size_t first = 2 + 8;
    for (size_t n = 0; n < first; ++n) EXPECT_EQ(y[n], 0.0) << n;
    const double s = 0.52058 * std::tanh(4.30978);
    EXPECT_DOUBLE_EQ(y[first], h[0] * (-0.278032800319572 * s));
}

TEST_F(HalvernLibrary, StepSettlesToSwingTimesTapSumTimesFilterGain) {
    struct Case {
        const char* parameters;
        double scale, amplitude;
    };
    const Case cases[] = {
        {"(Halvern (VOD 0))", 4.30978, 0.52058},
        {"(Halvern (VOD 1))", 3.53136, 0.684309},
        {"(Halvern (VOD 2))", 3.25214, 0.786989},
        {"(Halvern (VOD 3))", 3.12612, 0.852814},
        {"(Halvern (VOD 0) (EN_LIMIT 1))", 171.63, 0.312551},
        {"(Halvern (VOD 3) (EN_LIMIT 1))", 157.326, 0.543517},
    };
    const std::vector<double> h = Reference::BesselTaps(5e11);
    double dc = 0.0;
    for (double t : h) dc += t;
    const double tap_sum = -0.278032800319572 + 1.449042520424153 + -0.171009720104581;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameters);
        const std::vector<double> y =
            RunThrough(c.parameters, std::vector<double>(1000, 1.0), 1000);
        constexpr double kSettleTol = 1e-12;  // exact once the longest path has filled
        EXPECT_NEAR(y.back(), c.amplitude * std::tanh(c.scale) * tap_sum * dc, kSettleTol);
    }
}

TEST_F(HalvernLibrary, CornerTextOfAnyLengthChangesNothing) {
    const std::vector<double> x = Prbs7Wave(1500, 100, 0.3);
    const std::vector<double> base = RunThrough("(Halvern (VOD 1))", x, 1500);
    const std::string corners[] = {"\"Fast\"", "\"\"", "S", "\"" + std::string(5000, 'x') + "\""};
    for (const std::string& corner : corners) {
        SCOPED_TRACE(corner.substr(0, 10));
        const std::vector<double> y =
            RunThrough("(Halvern (VOD 1) (Corner " + corner + "))", x, 1500);
        EXPECT_EQ(std::memcmp(y.data(), base.data(), x.size() * sizeof(double)), 0);
    }
}

TEST_F(HalvernLibrary, AnySplitIntoBlocksGivesTheSameSamples) {
    const std::string parameters =
        "(Halvern (VOD 2) (EN_LIMIT 1) (EN_PRE 1) (PRE 2) (EN_DE 1) (DE 1))";
    const size_t n = 2000;
    const std::vector<double> x = Prbs7Wave(n, 100, 0.5);
    const std::vector<double> whole = RunThrough(parameters, x, n);
    for (size_t block : {size_t(1), size_t(7), size_t(500), n - 1}) {
        SCOPED_TRACE(block);
        const std::vector<double> split = RunThrough(parameters, x, block);
        EXPECT_EQ(std::memcmp(split.data(), whole.data(), n * sizeof(double)), 0);
    }
}

TEST_F(HalvernLibrary, TwoInstancesInterleavedDoNotDisturbEachOther) {
    const std::string parameters = "(Halvern (VOD 1) (EN_LIMIT 1) (EN_PRE 1) (PRE 1))";
    const size_t n = 1200, block = 100;
    const std::vector<double> x = Prbs7Wave(n, 100, 0.5);
    const std::vector<double> alone = RunThrough(parameters, x, n);

    Instance a = Open(parameters), b = Open("(Halvern (VOD 3))");
    Instance c = Open(parameters);
    std::vector<double> wa = x, wb = x, wc = x;
    std::vector<double> clock(block + 1);
    for (size_t start = 0; start < n; start += block) {
        ASSERT_EQ(GetWave(a, wa.data() + start, block, clock.data()), 1);
        ASSERT_EQ(GetWave(b, wb.data() + start, block, clock.data()), 1);
        ASSERT_EQ(GetWave(c, wc.data() + start, block, clock.data()), 1);
    }
    EXPECT_EQ(std::memcmp(wa.data(), alone.data(), n * sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(wc.data(), alone.data(), n * sizeof(double)), 0);
    EXPECT_NE(std::memcmp(wb.data(), alone.data(), n * sizeof(double)), 0);
    EXPECT_EQ(Close(a), 1);
    EXPECT_EQ(Close(b), 1);
    EXPECT_EQ(Close(c), 1);
}

TEST_F(HalvernLibrary, VersionBannerPrintsItsSixLines) {
    void* self = dlopen(HALVERN_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(self, nullptr);
    auto version = reinterpret_cast<void (*)()>(dlsym(self, "_ZN20BrevantTolmarCodeGen7versionEv"));
    ASSERT_NE(version, nullptr);
    testing::internal::CaptureStdout();
    version();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "Id: File Description   \n"
              "Id: File Version      2018 \n"
              "Id: Product Name      Quillon \n"
              "Id: Product Version   2018 \n"
              "Id: Company Name       \n"
              "Id: Legal Copyright    \n");
    dlclose(self);
}

}  // namespace
