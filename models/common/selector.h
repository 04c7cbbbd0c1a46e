#pragma once

#include <cstddef>

#include "kernel/circular_buffer.h"
#include "kernel/dfmodel.h"
#include "kernel/type_converter.h"

// The selector of a subnetwork: the constant block C9 holds a setting (VOD,
// EQ, the pre-emphasis setting), Dbl_to_Int_at_C9_output rounds it into the
// control item M9_control_CircularBuffer, and the multiplexer M9 passes the
// input whose number that control names.  A subnetwork that has a selector
// holds these four members under these names; the functions below are its
// set-up and its firing, written once for every model.
namespace QuillonSelector {

// The type of Dbl_to_Int_at_C9_output: C9's double rounded to the nearest
// int, halves away from zero.
using DoubleToInt = QuillonModelBuilder::ScalarToScalar<
    QuillonModelBuilder::CircularBuffer<double>, QuillonModelBuilder::CircularBuffer<int>,
    QuillonModelBuilder::TypeConverterRound, QuillonModelBuilder::DFModel>;

// Setup of the selector for `setting` over `inputs` multiplexer inputs: C9
// with no initial delay, M9 one item per firing.  The multiplexer's input bus
// is sized here; its ports are connected afterwards by the model's
// Initialize.  Returns the AND of the three blocks' Setup results.
template <class Subnetwork>
bool Setup(Subnetwork& n, int setting, size_t inputs) {
    bool ok = n.Dbl_to_Int_at_C9_output.Setup();
    n.C9.m_iInitialDelay = 0;
    n.C9.Value = static_cast<double>(setting);
    ok = n.C9.Setup() && ok;
    n.M9.BlockSize = 1;
    n.M9.input.Initialize(inputs);
    return n.M9.Setup() && ok;
}

// One firing in schematic order: the constant, its conversion, the control
// copy and the multiplexer.  A setting outside the inputs fails M9 (which
// posts its range line) while the other blocks still run.
template <class Subnetwork>
bool Run(Subnetwork& n) {
    bool ok = n.C9.Run();
    ok = n.Dbl_to_Int_at_C9_output.Run() && ok;
    n.M9.control = n.M9_control_CircularBuffer[0];
    return n.M9.Run() && ok;
}

// The multiplexer input that every firing passes, or -1 when that is not
// fixed and valid: C9 with an initial delay (it writes 0 first), more than
// one item per firing, or a setting that names no input (every firing
// fails).  A block-wise path that runs only this input is exact when the
// result is not -1.
template <class Subnetwork>
int ConstantInput(const Subnetwork& n) {
    if (n.C9.m_iInitialDelay != 0 || n.M9.BlockSize != 1) return -1;
    const int control = QuillonModelBuilder::RoundToClosestInteger<double>(n.C9.Value);
    if (control < 0 || static_cast<size_t>(control) >= n.M9.input.GetSize()) return -1;
    return control;
}

}  // namespace QuillonSelector
