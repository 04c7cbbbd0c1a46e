#include <cfloat>
#include <cmath>
#include <string>

#include "kernel/df_error_handler.h"
#include "kernel/message_number.h"
#include "kernel/trig.h"

namespace QuillonModelBuilder {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
// Largest angle the circular functions accept: 2*pi*floor(floor(2^52/(2*pi))/12)
// evaluated in double arithmetic (bits 0x42F5555555555552).  Above it the
// spacing of doubles is too coarse for a meaningful phase.
constexpr double kCircularLimit = 375299968947541.1;
// pi * 2^-52: a reduced angle this close to a pole counts as the pole.
constexpr double kPoleTolerance = 6.975736996017264e-16;
// sqrt(2 * 2^-52): within this band around pi/2 the cotangent is its
// first-order value pi/2 - y.
constexpr double kCotBand = 2.1073424255447017e-08;
// ln(DBL_MAX) + ln 2: above it sinh and cosh overflow.
constexpr double kHyperbolicLimit = 710.4758600739439;
// ln(DBL_MIN): the substitute for a logarithm that would go to -inf.
constexpr double kLogFloor = -708.3964185322641;
// 2^26 = sqrt(2^52): above it x*x + 1 == x*x, so asinh and acosh switch to
// ln(x) + ln 2.
constexpr double kLargeArgument = 67108864.0;
constexpr double kLn2 = 0.6931471805599453;
constexpr double kMax = DBL_MAX;
constexpr double kMinNormal = DBL_MIN;
constexpr double kRecipMinNormal = 4.49423283715579e+307;  // 2^1022
constexpr double kBelowOne = 0.9999999999999998;           // 1 - 2^-52
constexpr double kAboveOne = 1.0000000000000002;           // 1 + 2^-52

std::string MessagePiece(const char* text) { return text; }
std::string MessagePiece(double value) { return MessageNumber(value); }

// Failing path only: posts the pieces as one line (numbers as a default
// stream writes them in the classic locale, whatever locale the host has
// set), writes the substitute and reports the failure.
template <class... Pieces>
bool Reject(CTrig* pBlock, double dSubstitute, const Pieces&... pieces) {
    std::string text;
    ((text += MessagePiece(pieces)), ...);
    DFErrorHandler::PostError(pBlock, text.c_str());
    pBlock->m_dOutput[0] = dSubstitute;
    return false;
}

// Exact remainder of x by pi (sign of x), shifted into [0, pi].  A tiny
// negative remainder lands exactly on pi; a remainder of -0 stays -0.
double ReduceToHalfTurn(double x) {
    double y = std::fmod(x, kPi);
    if (y < 0) y = y + kPi;
    return y;
}

}  // namespace

bool TrigSin::Run() {
    const double x = m_dInput[0];
    if (std::fabs(x) > kCircularLimit)
        return Reject(this, 0.0, "Sin magnitude |", x, "| exceed ", kCircularLimit, " radians.");
    m_dOutput[0] = std::sin(x);
    return true;
}

bool TrigCos::Run() {
    const double x = m_dInput[0];
    if (std::fabs(x) > kCircularLimit)
        return Reject(this, 1.0, "Cos magnitude |", x, "| exceed ", kCircularLimit, " radians.");
    m_dOutput[0] = std::cos(x);
    return true;
}

bool TrigTan::Run() {
    const double x = m_dInput[0];
    if (std::fabs(x) > kCircularLimit)
        return Reject(this, 0.0, "Tan magnitude |", x, "| exceed ", kCircularLimit, " radians.");
    const double y = ReduceToHalfTurn(x);
    if (std::fabs(y - kHalfPi) < kPoleTolerance)
        return Reject(this, y < kHalfPi ? kMax : -kMax, "Tan argument |", x,
                      "| radians maps to MathConstants::PI/2.");
    m_dOutput[0] = std::tan(y);
    return true;
}

bool TrigCot::Run() {
    const double x = m_dInput[0];
    if (std::fabs(x) > kCircularLimit)
        return Reject(this, kMax, "Cot magnitude |", x, "| exceed ", kCircularLimit, " radians.");
    const double y = ReduceToHalfTurn(x);
    if (std::fabs(y) < kPoleTolerance)
        return Reject(this, kMax, "Cot argument ", x, " radians maps to 0.");
    if (std::fabs(y - kPi) < kPoleTolerance)
        return Reject(this, -kMax, "Cot argument ", x, " radians maps to MathConstants::PI.");
    if (std::fabs(y - kHalfPi) < kCotBand) {
        m_dOutput[0] = kHalfPi - y;
        return true;
    }
    m_dOutput[0] = 1 / std::tan(y);
    return true;
}

bool TrigAsin::Run() {
    const double x = m_dInput[0];
    if (std::fabs(x) > 1)
        return Reject(this, x < 0 ? -kHalfPi : kHalfPi, "Asin magnitude |", x, "| exceed 1.0 .");
    m_dOutput[0] = std::asin(x);
    return true;
}

bool TrigAcos::Run() {
    const double x = m_dInput[0];
    if (std::fabs(x) > 1)
        return Reject(this, x < 0 ? kPi : 0.0, "Acos magnitude |", x, "| exceed 1.0 .");
    m_dOutput[0] = std::acos(x);
    return true;
}

bool TrigAtan::Run() {
    m_dOutput[0] = std::atan(m_dInput[0]);
    return true;
}

bool TrigAcot::Run() {
    m_dOutput[0] = kHalfPi - std::atan(m_dInput[0]);
    return true;
}

bool TrigSinh::Run() {
    const double x = m_dInput[0];
    if (std::fabs(x) > kHyperbolicLimit)
        return Reject(this, x < 0 ? -kMax : kMax, "Sinh input magnitude |", x, "| exceed ",
                      kHyperbolicLimit, " .");
    m_dOutput[0] = std::sinh(x);
    return true;
}

bool TrigCosh::Run() {
    const double x = m_dInput[0];
    if (std::fabs(x) > kHyperbolicLimit)
        return Reject(this, kMax, "Cosh input magnitude |", x, "| exceed ", kHyperbolicLimit, " .");
    m_dOutput[0] = std::cosh(x);
    return true;
}

bool TrigCoth::Run() {
    const double x = m_dInput[0];
    const double t = std::tanh(x);
    if (std::fabs(t) < kMinNormal)
        return Reject(this, t < 0 ? -kRecipMinNormal : kRecipMinNormal, "1/ |tanh(", x,
                      ")| is below ", kMinNormal, " .");
    m_dOutput[0] = 1 / t;
    return true;
}

bool TrigAsinh::Run() {
    const double x = m_dInput[0];
    if (std::fabs(x) > kLargeArgument && x < 0)
        return Reject(this, kLogFloor, "Asinh input ", x, " is less than ", -kLargeArgument, ". ");
    if (x > kLargeArgument)
        m_dOutput[0] = std::log(x) + kLn2;
    else
        m_dOutput[0] = std::log(std::sqrt(x * x + 1) + x);
    return true;
}

bool TrigAcosh::Run() {
    const double x = m_dInput[0];
    if (x < 1) return Reject(this, 0.0, "Acosh input ", x, " is less than 1. ");
    if (x > kLargeArgument)
        m_dOutput[0] = std::log(x) + kLn2;
    else
        m_dOutput[0] = std::log(std::sqrt(std::fabs(x * x - 1)) + x);
    return true;
}

bool TrigAtanh::Run() {
    const double x = m_dInput[0];
    if (std::fabs(x) > kBelowOne)
        return Reject(this, x < 0 ? kLogFloor : kMax, "Atanh input magnitude |", x,
                      "| is greater than or equal to 1. ");
    m_dOutput[0] = 0.5 * std::log((x + 1) / (1 - x));
    return true;
}

bool TrigAcoth::Run() {
    const double x = m_dInput[0];
    if (std::fabs(x) < kAboveOne)
        return Reject(this, x < 0 ? kLogFloor : kMax, "Acoth input magnitude |", x,
                      "| is less than or equal to 1. ");
    m_dOutput[0] = 0.5 * std::log((x + 1) / (x - 1));
    return true;
}

}  // namespace QuillonModelBuilder
