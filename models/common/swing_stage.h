#pragma once

#include "models/common/connection.h"

// The swing stage of the transmitters, which Halvern and the basic
// transmitter hold under the same names in their Subnetwork1: the fork
// dp1_output feeds four branches, branch k running the gain GI<k> (factor
// NL<k+1>_ARG), the tanh block T<k> and the gain GF<k> (factor NL<k+1>_GAIN)
// into input k of the multiplexer M9, so that branch k outputs
// NL<k+1>_GAIN * tanh(NL<k+1>_ARG * x).  What both models do with it is
// written here once.
namespace QuillonSwingStage {

// Hands the four scale and amplitude pairs to the branch gains.
template <class Subnetwork>
void SetGains(Subnetwork& n) {
    n.GI0.m_Gain = n.NL1_ARG;
    n.GF0.m_Gain = n.NL1_GAIN;
    n.GI1.m_Gain = n.NL2_ARG;
    n.GF1.m_Gain = n.NL2_GAIN;
    n.GI2.m_Gain = n.NL3_ARG;
    n.GF2.m_Gain = n.NL3_GAIN;
    n.GI3.m_Gain = n.NL4_ARG;
    n.GF3.m_Gain = n.NL4_GAIN;
}

// Fires the branches in schematic order, branch 0 first; returns the AND of
// the twelve results, every block firing whatever the others returned.
template <class Subnetwork>
bool RunBranches(Subnetwork& n) {
    bool ok = n.GI0.Run();
    ok = n.T0.Run() && ok;
    ok = n.GF0.Run() && ok;
    ok = n.GI1.Run() && ok;
    ok = n.T1.Run() && ok;
    ok = n.GF1.Run() && ok;
    ok = n.GI2.Run() && ok;
    ok = n.T2.Run() && ok;
    ok = n.GF2.Run() && ok;
    ok = n.GI3.Run() && ok;
    ok = n.T3.Run() && ok;
    return n.GF3.Run() && ok;
}

// Calls visit(array member, producer port, consumer port) for the sixteen
// connections of the branches, in the models' connection order: for each
// branch, fork output to GI, GI to T, T to GF, GF to the multiplexer.
template <class Model, class Visitor>
void ForEachConnection(Model& m, Visitor&& visit) {
    auto& n1 = m.Subnetwork1;
    using QuillonConnection::BusPort;
    visit(m.m_pBuffer_Subnetwork1_dp1_output_output_0__To_Subnetwork1_GI0_input,
          BusPort(n1.dp1_output.output, 0), n1.GI0.input);
    visit(m.m_pBuffer_Subnetwork1_GI0_output_To_Subnetwork1_T0_m_dInput, n1.GI0.output,
          n1.T0.m_dInput);
    visit(m.m_pBuffer_Subnetwork1_T0_m_dOutput_To_Subnetwork1_GF0_input, n1.T0.m_dOutput,
          n1.GF0.input);
    visit(m.m_pBuffer_Subnetwork1_GF0_output_To_Subnetwork1_M9_input_0_, n1.GF0.output,
          BusPort(n1.M9.input, 0));
    visit(m.m_pBuffer_Subnetwork1_dp1_output_output_1__To_Subnetwork1_GI1_input,
          BusPort(n1.dp1_output.output, 1), n1.GI1.input);
    visit(m.m_pBuffer_Subnetwork1_GI1_output_To_Subnetwork1_T1_m_dInput, n1.GI1.output,
          n1.T1.m_dInput);
    visit(m.m_pBuffer_Subnetwork1_T1_m_dOutput_To_Subnetwork1_GF1_input, n1.T1.m_dOutput,
          n1.GF1.input);
    visit(m.m_pBuffer_Subnetwork1_GF1_output_To_Subnetwork1_M9_input_1_, n1.GF1.output,
          BusPort(n1.M9.input, 1));
    visit(m.m_pBuffer_Subnetwork1_dp1_output_output_2__To_Subnetwork1_GI2_input,
          BusPort(n1.dp1_output.output, 2), n1.GI2.input);
    visit(m.m_pBuffer_Subnetwork1_GI2_output_To_Subnetwork1_T2_m_dInput, n1.GI2.output,
          n1.T2.m_dInput);
    visit(m.m_pBuffer_Subnetwork1_T2_m_dOutput_To_Subnetwork1_GF2_input, n1.T2.m_dOutput,
          n1.GF2.input);
    visit(m.m_pBuffer_Subnetwork1_GF2_output_To_Subnetwork1_M9_input_2_, n1.GF2.output,
          BusPort(n1.M9.input, 2));
    visit(m.m_pBuffer_Subnetwork1_dp1_output_output_3__To_Subnetwork1_GI3_input,
          BusPort(n1.dp1_output.output, 3), n1.GI3.input);
    visit(m.m_pBuffer_Subnetwork1_GI3_output_To_Subnetwork1_T3_m_dInput, n1.GI3.output,
          n1.T3.m_dInput);
    visit(m.m_pBuffer_Subnetwork1_T3_m_dOutput_To_Subnetwork1_GF3_input, n1.T3.m_dOutput,
          n1.GF3.input);
    visit(m.m_pBuffer_Subnetwork1_GF3_output_To_Subnetwork1_M9_input_3_, n1.GF3.output,
          BusPort(n1.M9.input, 3));
}

}  // namespace QuillonSwingStage
