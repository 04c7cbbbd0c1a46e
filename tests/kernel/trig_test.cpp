#include "kernel/trig.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "tests/single_item_ports.h"
#include "tests/support/comma_locale.h"

namespace {

using namespace QuillonModelBuilder;

using Factory = std::unique_ptr<CTrig> (*)();
template <class Block>
std::unique_ptr<CTrig> Make() {
    return std::make_unique<Block>();
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kQuarterPi = 0.7853981633974483;
constexpr double kM = DBL_MAX;
constexpr double kR = 4.49423283715579e+307;  // 2^1022
constexpr double kF = -708.3964185322641;     // ln DBL_MIN
constexpr double kL = 375299968947541.1;      // limit of the circular functions
constexpr double kH = 710.4758600739439;      // limit of sinh and cosh
constexpr double kS = 67108864.0;             // 2^26

// Relative tolerance for rows whose expected value was evaluated in 60-digit
// arithmetic: libm's error (about 1 ulp) plus up to two roundings of the
// block's formula.
constexpr double kLibmTol = 4 * DBL_EPSILON;
constexpr double kExact = 0.0;
// sin at the limit of the circular functions needs an exact reduction of a
// huge argument: glibc's sin does it, MinGW's runtime loses digits from the
// seventh on.  The Windows libraries carry no TrigSin, so there this row only
// checks that the block passes the limit value through sin.
#ifdef _WIN32
constexpr double kHugeArgumentTol = 1e-4;
#else
constexpr double kHugeArgumentTol = kLibmTol;
#endif

struct TrigCase {
    const char* block;
    Factory make;
    double input;
    double expected;  // NaN: a NaN is expected
    double rel_tol;   // kExact: bit for bit
    bool result;
    const char* line;  // what standard error shows, "" for nothing
};

#define BLOCK(B) #B, &Make < B>

// Boundary inputs, substitutes and message texts of every block.  Values
// marked "60 digits" come from multi-precision evaluation of the function.
const TrigCase kCases[] = {
    // Sin: the limit itself passes, the next double above it fails.
    {BLOCK(TrigSin), kL, -0.03517847230865974 /* 60 digits */, kHugeArgumentTol, true, ""},
    {BLOCK(TrigSin), 375299968947541.2, 0.0, kExact, false,
     "Sin magnitude |3.753e+14| exceed 3.753e+14 radians."},
    {BLOCK(TrigSin), 1e15, 0.0, kExact, false, "Sin magnitude |1e+15| exceed 3.753e+14 radians."},
    {BLOCK(TrigSin), -kInf, 0.0, kExact, false, "Sin magnitude |-inf| exceed 3.753e+14 radians."},
    {BLOCK(TrigSin), 0.0, 0.0, kExact, true, ""},
    // Cos.
    {BLOCK(TrigCos), kInf, 1.0, kExact, false, "Cos magnitude |inf| exceed 3.753e+14 radians."},
    {BLOCK(TrigCos), -1e15, 1.0, kExact, false, "Cos magnitude |-1e+15| exceed 3.753e+14 radians."},
    {BLOCK(TrigCos), 0.0, 1.0, kExact, true, ""},
    // Tan: the reduced angle decides the side of the pole.
    {BLOCK(TrigTan), kHalfPi, -kM, kExact, false,
     "Tan argument |1.5708| radians maps to MathConstants::PI/2."},
    {BLOCK(TrigTan), -kHalfPi, -kM, kExact, false,
     "Tan argument |-1.5708| radians maps to MathConstants::PI/2."},
    {BLOCK(TrigTan), 1.5707963267948963, kM, kExact, false,
     "Tan argument |1.5708| radians maps to MathConstants::PI/2."},
    {BLOCK(TrigTan), 1e15, 0.0, kExact, false, "Tan magnitude |1e+15| exceed 3.753e+14 radians."},
    {BLOCK(TrigTan), 1.0, 1.5574077246549023 /* 60 digits */, kLibmTol, true, ""},
    // Cot: zeros of the sine at 0 and pi, the first-order band at pi/2.
    {BLOCK(TrigCot), 0.0, kM, kExact, false, "Cot argument 0 radians maps to 0."},
    {BLOCK(TrigCot), kPi, kM, kExact, false, "Cot argument 3.14159 radians maps to 0."},
    {BLOCK(TrigCot), -kPi, kM, kExact, false, "Cot argument -3.14159 radians maps to 0."},
    {BLOCK(TrigCot), -1e-20, -kM, kExact, false,
     "Cot argument -1e-20 radians maps to MathConstants::PI."},
    {BLOCK(TrigCot), 3.1415926535897927, -kM, kExact, false,
     "Cot argument 3.14159 radians maps to MathConstants::PI."},
    {BLOCK(TrigCot), 1.5707963, 2.6794896585028643e-08 /* 60 digits */, kLibmTol, true, ""},
    // Inside the band the output is pi/2 - y (exact by Sterbenz's lemma).
    {BLOCK(TrigCot), 1.57079633, -3.205103515924179e-09, kExact, true, ""},
    {BLOCK(TrigCot), 2e15, kM, kExact, false, "Cot magnitude |2e+15| exceed 3.753e+14 radians."},
    // Asin and Acos.
    {BLOCK(TrigAsin), 1.0, kHalfPi, kExact, true, ""},
    {BLOCK(TrigAsin), 1.0000000000000002, kHalfPi, kExact, false,
     "Asin magnitude |1| exceed 1.0 ."},
    {BLOCK(TrigAsin), -2.0, -kHalfPi, kExact, false, "Asin magnitude |-2| exceed 1.0 ."},
    {BLOCK(TrigAcos), -2.0, kPi, kExact, false, "Acos magnitude |-2| exceed 1.0 ."},
    {BLOCK(TrigAcos), 2.0, 0.0, kExact, false, "Acos magnitude |2| exceed 1.0 ."},
    {BLOCK(TrigAcos), -1.0, kPi, kExact, true, ""},
    // Atan and Acot take every input.
    {BLOCK(TrigAtan), 1.0, kQuarterPi, kExact, true, ""},
    {BLOCK(TrigAtan), -kInf, -kHalfPi, kExact, true, ""},
    {BLOCK(TrigAcot), 0.0, kHalfPi, kExact, true, ""},
    {BLOCK(TrigAcot), kInf, 0.0, kExact, true, ""},
    {BLOCK(TrigAcot), 1.0, kQuarterPi, kExact, true, ""},
    // Sinh and Cosh: the limit itself still gives a finite value.
    {BLOCK(TrigSinh), kH, 1.7976931348621744e+308 /* 60 digits */, kLibmTol, true, ""},
    {BLOCK(TrigSinh), -800.0, -kM, kExact, false, "Sinh input magnitude |-800| exceed 710.476 ."},
    {BLOCK(TrigSinh), 800.0, kM, kExact, false, "Sinh input magnitude |800| exceed 710.476 ."},
    {BLOCK(TrigCosh), kH, 1.7976931348621744e+308 /* 60 digits */, kLibmTol, true, ""},
    {BLOCK(TrigCosh), -800.0, kM, kExact, false, "Cosh input magnitude |-800| exceed 710.476 ."},
    {BLOCK(TrigCosh), 0.0, 1.0, kExact, true, ""},
    // Tanh: bounded everywhere.
    {BLOCK(TrigTanh), 0.0, 0.0, kExact, true, ""},
    {BLOCK(TrigTanh), kInf, 1.0, kExact, true, ""},
    {BLOCK(TrigTanh), -1e300, -1.0, kExact, true, ""},
    // Coth: a tanh below the smallest normal double; -0 is not below 0.
    {BLOCK(TrigCoth), 0.0, kR, kExact, false, "1/ |tanh(0)| is below 2.22507e-308 ."},
    {BLOCK(TrigCoth), -0.0, kR, kExact, false, "1/ |tanh(-0)| is below 2.22507e-308 ."},
    {BLOCK(TrigCoth), -1e-310, -kR, kExact, false, "1/ |tanh(-1e-310)| is below 2.22507e-308 ."},
    {BLOCK(TrigCoth), 1e-300, 9.999999999999999e+299 /* 60 digits */, kLibmTol, true, ""},
    {BLOCK(TrigCoth), -kInf, -1.0, kExact, true, ""},
    // Asinh: -S itself reaches log(0); below it the floor.
    {BLOCK(TrigAsinh), -kS, -kInf, kExact, true, ""},
    {BLOCK(TrigAsinh), -67108864.00000001, kF, kExact, false,
     "Asinh input -6.71089e+07 is less than -6.71089e+07. "},
    {BLOCK(TrigAsinh), 1e10, 23.7189981105004 /* 60 digits */, kLibmTol, true, ""},
    {BLOCK(TrigAsinh), 0.0, 0.0, kExact, true, ""},
    // Acosh.
    {BLOCK(TrigAcosh), 1.0, 0.0, kExact, true, ""},
    {BLOCK(TrigAcosh), 0.5, 0.0, kExact, false, "Acosh input 0.5 is less than 1. "},
    {BLOCK(TrigAcosh), -kInf, 0.0, kExact, false, "Acosh input -inf is less than 1. "},
    {BLOCK(TrigAcosh), 1e10, 23.7189981105004 /* 60 digits */, kLibmTol, true, ""},
    // Atanh: 1 - 2^-52 is the last input inside.
    {BLOCK(TrigAtanh), 0.9999999999999998, 18.36840028483855 /* 60 digits */, kLibmTol, true, ""},
    {BLOCK(TrigAtanh), 0.9999999999999999, kM, kExact, false,
     "Atanh input magnitude |1| is greater than or equal to 1. "},
    {BLOCK(TrigAtanh), -1.0, kF, kExact, false,
     "Atanh input magnitude |-1| is greater than or equal to 1. "},
    {BLOCK(TrigAtanh), 0.0, 0.0, kExact, true, ""},
    // Acoth: 1 + 2^-52 is the first input outside; infinities give inf/inf.
    {BLOCK(TrigAcoth), 1.0000000000000002, 18.36840028483855 /* 60 digits */, kLibmTol, true, ""},
    {BLOCK(TrigAcoth), 1.0, kM, kExact, false,
     "Acoth input magnitude |1| is less than or equal to 1. "},
    {BLOCK(TrigAcoth), -0.5, kF, kExact, false,
     "Acoth input magnitude |-0.5| is less than or equal to 1. "},
    {BLOCK(TrigAcoth), kInf, kNaN, kExact, true, ""},
    {BLOCK(TrigAcoth), -kInf, kNaN, kExact, true, ""},
};

#undef BLOCK

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

using Ports = quillon_test::SingleItemPorts<CTrig>;

// Output item before a firing: a block that writes nothing is caught.
constexpr double kSentinel = 12345.678;

struct Firing {
    double output;
    bool result;
    std::string stderr_text;
    double input_after;
};

// Fires the block wired to `ports` once, with standard error captured.
Firing Fire(Ports& ports, double input) {
    ports.out = kSentinel;
    testing::internal::CaptureStderr();
    const bool result = ports.Fire(input);
    std::string text = testing::internal::GetCapturedStderr();
    return {ports.out, result, text, ports.in};
}

// Every row runs the block's whole life.  The blocks keep no state, so Setup
// and Initialize need no ports, Finalize and UpdateDynamicParameters leave
// the output alone, and after a second Initialize the same input gives the
// same bits and the same line.
void ExpectBoundaryTable() {
    for (const TrigCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.block << " input " << c.input);
        std::unique_ptr<CTrig> block = c.make();
        EXPECT_TRUE(block->Setup());
        EXPECT_TRUE(block->Initialize());
        EXPECT_EQ(block->m_dInput.GetBufferMemory(), nullptr);
        EXPECT_EQ(block->m_dOutput.GetBufferMemory(), nullptr);

        Ports ports(*block, block->m_dInput, block->m_dOutput);
        const Firing f = Fire(ports, c.input);
        EXPECT_EQ(f.result, c.result);
        EXPECT_EQ(f.stderr_text, c.line[0] == '\0' ? std::string() : std::string(c.line) + "\n");
        EXPECT_TRUE(SameBits(f.input_after, c.input));
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(f.output)) << f.output;
        } else if (c.rel_tol == kExact) {
            EXPECT_TRUE(SameBits(f.output, c.expected)) << f.output << " vs " << c.expected;
        } else {
            EXPECT_NEAR(f.output, c.expected, std::fabs(c.expected) * c.rel_tol);
        }

        EXPECT_TRUE(block->Finalize());
        EXPECT_TRUE(block->UpdateDynamicParameters());
        EXPECT_TRUE(SameBits(ports.out, f.output));
        ASSERT_TRUE(block->Initialize());
        const Firing again = Fire(ports, c.input);
        EXPECT_TRUE(SameBits(again.output, f.output)) << again.output << " vs " << f.output;
        EXPECT_EQ(again.result, f.result);
        EXPECT_EQ(again.stderr_text, f.stderr_text);
    }
}

TEST(ElementwiseBlocks, BoundaryTable) { ExpectBoundaryTable(); }

// A host whose locale has a decimal comma gets the same lines: the numbers
// in them do not follow the locale.
TEST(ElementwiseBlocks, BoundaryTableUnderACommaLocale) {
    quillon_test::CommaLocale comma;
    ASSERT_EQ(comma.error(), "");
    ExpectBoundaryTable();
}

const std::pair<const char*, Factory> kAllBlocks[] = {
    {"TrigSin", &Make<TrigSin>},     {"TrigCos", &Make<TrigCos>},
    {"TrigTan", &Make<TrigTan>},     {"TrigCot", &Make<TrigCot>},
    {"TrigAsin", &Make<TrigAsin>},   {"TrigAcos", &Make<TrigAcos>},
    {"TrigAtan", &Make<TrigAtan>},   {"TrigAcot", &Make<TrigAcot>},
    {"TrigSinh", &Make<TrigSinh>},   {"TrigCosh", &Make<TrigCosh>},
    {"TrigTanh", &Make<TrigTanh>},   {"TrigCoth", &Make<TrigCoth>},
    {"TrigAsinh", &Make<TrigAsinh>}, {"TrigAcosh", &Make<TrigAcosh>},
    {"TrigAtanh", &Make<TrigAtanh>}, {"TrigAcoth", &Make<TrigAcoth>},
};

TEST(ElementwiseBlocks, NaNPassesEveryTest) {
    for (const auto& b : kAllBlocks) {
        std::unique_ptr<CTrig> block = b.second();
        Ports ports(*block, block->m_dInput, block->m_dOutput);
        const Firing f = Fire(ports, kNaN);
        EXPECT_TRUE(std::isnan(f.output)) << b.first;
        EXPECT_TRUE(f.result) << b.first;
        EXPECT_EQ(f.stderr_text, "") << b.first;
    }
}

// The swing curve of the transmitters: tanh against its closed form
// (e^2x - 1) / (e^2x + 1) over a range of inputs.
TEST(ElementwiseBlocks, TanhFollowsItsClosedForm) {
    // The closed form loses a few ulp to cancellation near 0 and to exp.
    constexpr double kClosedFormTol = 1e-14;
    TrigTanh block;
    Ports ports(block, block.m_dInput, block.m_dOutput);
    for (double x = -5.0; x <= 5.0; x += 0.125) {
        const Firing f = Fire(ports, x);
        const double e2x = std::exp(2 * x);
        EXPECT_NEAR(f.output, (e2x - 1) / (e2x + 1), kClosedFormTol) << x;
        EXPECT_TRUE(f.result);
    }
}

}  // namespace
