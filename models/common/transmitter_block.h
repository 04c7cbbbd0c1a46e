#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "blocks/blind_ffe.h"
#include "kernel/gain.h"
#include "kernel/trig.h"
#include "models/common/selector.h"

// The block-wise path of the transmitters (Halvern, Ostrel): the network of
// their Run with only what reaches the output, a block of samples at a time
// and one block after another.
//
//   x -> GI_v -> T_v -> GF_v (swing branch v = the swing selector's input)
//     -> two samples of delay (the schedule of Run) -> FFE stage
//     -> jitter J2 -> Bessel B2 -> y
//
// The other swing branches and FFE stages are not run: their multiplexer
// never passes them (its control is a constant of the instance), so no
// output can see them.  The path is taken only when both selectors pass a
// fixed, valid input (QuillonSelector::ConstantInput); otherwise the
// per-sample Run runs, with its failures.
//
// After each block the items the visible path touches (the model's ports,
// the connections from the swing branch to J2's input and B2's output, both
// selectors' items) hold what the same number of Run firings would leave,
// so Run may continue where a block stopped.
namespace QuillonTransmitterBlock {

// Samples per pass; the model sizes its scratch with ScratchSize.
constexpr size_t kChunk = 1024;
constexpr size_t ScratchSize() { return 2 * (kChunk + 2); }

struct SwingBranch {
    QuillonModelBuilder::Gain<double>* GI;
    QuillonModelBuilder::TrigTanh* T;
    QuillonModelBuilder::Gain<double>* GF;
};

template <class Swing>
SwingBranch BranchOf(Swing& n1, int k) {
    switch (k) {
        case 0:
            return {&n1.GI0, &n1.T0, &n1.GF0};
        case 1:
            return {&n1.GI1, &n1.T1, &n1.GF1};
        case 2:
            return {&n1.GI2, &n1.T2, &n1.GF2};
        default:
            return {&n1.GI3, &n1.T3, &n1.GF3};
    }
}

// Runs `count` samples of `wave` in place through model m.  `stage` is the
// FFE stage the pre-emphasis selector passes; `settle_stage_input(v)` writes
// v to the item(s) the stages read (the pre-emphasis fork's outputs, where
// the build has that fork).  The caller has checked that both selectors
// pass a fixed input (the swing one is `branch`).
template <class Model, class SettleStageInput>
void Run(Model& m, int branch, QuillonModelBuilder::BlindFFE& stage, double* wave, size_t count,
         std::vector<double>& scratch, SettleStageInput&& settle_stage_input) {
    auto& n1 = m.Subnetwork1;
    auto& n2 = m.Subnetwork2;
    const SwingBranch b = BranchOf(n1, branch);
    // s[j] is the swing output of sample j - 2 of the block: the first two
    // are the outputs of the two samples before it, which Run hands to the
    // stages two firings late (the stage input item and the branch's
    // output item hold them).
    double* s = scratch.data();
    double* e = s + kChunk + 2;
    while (count > 0) {
        const size_t c = std::min(count, kChunk);
        const double x_last = wave[c - 1];
        s[0] = stage.input[0];
        s[1] = b.GF->output[0];
        b.GI->Scale(wave, s + 2, c);
        b.T->Evaluate(s + 2, s + 2, c);
        b.GF->Scale(s + 2, s + 2, c);
        stage.Filter(s, e, c);
        n2.J2.Generate(e, wave, c);
        const double j_last = wave[c - 1];
        m.B2.Filter(wave, wave, c);

        // The items of the last firing, in the order Run writes them.
        m.dp1[0] = x_last;
        m.dp1_CirBuf[0] = x_last;
        for (size_t k = 0; k < n1.dp1_output.output.GetSize(); ++k) {
            n1.dp1_output.output[k][0] = x_last;
        }
        stage.output[0] = e[c - 1];
        b.GF->output[0] = s[c];  // what the swing multiplexer copies last
        QuillonSelector::Run(n1);
        settle_stage_input(s[c]);
        const double a_last = b.GI->m_Gain * x_last;
        b.GI->output[0] = a_last;
        b.T->Evaluate(&a_last, &b.T->m_dOutput[0], 1);  // the cached value: same argument
        b.GF->output[0] = s[c + 1];
        QuillonSelector::Run(n2);
        n2.J2.Output[0] = j_last;
        m.dp2_CirBuf[0] = wave[c - 1];
        m.dp2[0] = wave[c - 1];

        wave += c;
        count -= c;
    }
}

}  // namespace QuillonTransmitterBlock
