/*
 * Gives the trig base its do-nothing lifecycle, and gives the tanh block a single-sample Run that
 * uses the same caching Evaluate as the block-wise paths.
 */
#include <cmath>
#include <cstring>

#include "kernel/trig.h"

namespace QuillonModelBuilder {

bool CTrig::Initialize() { return true; }
bool CTrig::Finalize() { return true; }
CTrig::~CTrig() {}

// tanh is defined and bounded everywhere: nothing to test.
bool TrigTanh::Run() {
    const double x = m_dInput[0];
    double y = 0.0;
    Evaluate(&x, &y, 1);
    m_dOutput[0] = y;
    return true;
}

void TrigTanh::Evaluate(const double* x, double* y, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint64_t bits = 0;
        // Bits, not values, are compared, so -0 and +0 stay apart and a NaN argument matches its
        // own bits.
        std::memcpy(&bits, &x[i], sizeof bits);
        if (bits != m_iLastArgumentBits) {
            m_iLastArgumentBits = bits;
            m_dLastValue = std::tanh(x[i]);
        }
        y[i] = m_dLastValue;
    }
}

}  // namespace QuillonModelBuilder
