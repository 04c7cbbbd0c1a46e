#include <cmath>

#include "kernel/trig.h"

namespace QuillonModelBuilder {

bool CTrig::Initialize() { return true; }
bool CTrig::Finalize() { return true; }
CTrig::~CTrig() {}

// tanh is defined and bounded everywhere: nothing to test.
bool TrigTanh::Run() {
    m_dOutput[0] = std::tanh(m_dInput[0]);
    return true;
}

}  // namespace QuillonModelBuilder
