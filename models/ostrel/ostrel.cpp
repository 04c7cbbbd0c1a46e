/*
 * Builds and drives the basic transmitter network for one build. The constructors copy the build's
 * constants into the two subnetworks. Setup pushes the top-level settings into Subnetwork1,
 * Subnetwork2 and the output filter B2. Initialize wires every connection through
 * ForEachConnection and initializes the blocks; Run fires them once per sample, and RunBlock does
 * the same work for a whole block. Finalize closes the blocks and releases the connections. The
 * build's preEmphasisFork flag decides whether a fork stands in front of B0, which changes the
 * connections, the Setup order and the block lists.
 */
#include "models/ostrel/ostrel.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "models/common/connection.h"
#include "models/common/selector.h"
#include "models/common/swing_stage.h"
#include "models/common/transmitter_block.h"

namespace C = BasicTransmitterConstants;

using QuillonModelBuilder::CircularBufferBase;

Ostrel::Subnetwork_Subnetwork1::Subnetwork_Subnetwork1(const BasicTransmitterBuild& build)
    : m_Build(build) {
    BasicTransmitterTrace(m_Build, "Stage 7 *******\n");
    // Branch k (k = 0..3) takes swing pair k of the build: NL(k+1)_ARG from its arg and
    // NL(k+1)_GAIN from its gain.
    const C::SwingPair* s = m_Build.swing;
    NL1_ARG = s[0].arg;
    NL1_GAIN = s[0].gain;
    NL2_ARG = s[1].arg;
    NL2_GAIN = s[1].gain;
    NL3_ARG = s[2].arg;
    NL3_GAIN = s[2].gain;
    NL4_ARG = s[3].arg;
    NL4_GAIN = s[3].gain;
    VOD = 0;
    SamplesPerBit = 100;
    SampleRate = C::kSwingSampleRate;
}

bool Ostrel::Subnetwork_Subnetwork1::RunEquations() {
    BasicTransmitterTrace(m_Build, "Stage 12 *******\n");
    // With S samples per bit at rate R, one sample lasts 1 / (S * R) seconds.
    SampleInterval = 1.0 / (SamplesPerBit * SampleRate);
    return true;
}

bool Ostrel::Subnetwork_Subnetwork1::Setup() {
    BasicTransmitterTrace(m_Build, "Stage 8 *******\n");
    // VOD picks one of the kSwingBranches inputs of the multiplexer.
    bool ok = QuillonSelector::Setup(*this, VOD, C::kSwingBranches);
    QuillonSwingStage::SetGains(*this);
    QuillonModelBuilder::DFModel* const branches[] = {&GI0, &T0, &GF0, &GI1, &T1, &GF1,
                                                      &GI2, &T2, &GF2, &GI3, &T3, &GF3};
    // Setup is called before the && is evaluated, so every branch block is set up even after an
    // earlier one fails.
    for (QuillonModelBuilder::DFModel* block : branches) ok = block->Setup() && ok;
    // The input fork gets one output port per swing branch.
    dp1_output.output.Initialize(C::kSwingBranches);
    return ok;
}

Ostrel::Subnetwork_Subnetwork2::Subnetwork_Subnetwork2(const BasicTransmitterBuild& build)
    : m_Build(build) {
    BasicTransmitterTrace(m_Build, "Stage 9 *******\n");
    SamplesPerBit = C::kPreEmphasisSamplesPerBit;
    PreEmphasis_setting = 0;
    PreEmphasis_width = 0;
}

bool Ostrel::Subnetwork_Subnetwork2::RunEquations() {
    BasicTransmitterTrace(m_Build, "Stage 10 *******\n");
    // With PreEmphasis_width fixed at 0, this reduces to floor(peWidthBase * SamplesPerBit), the
    // tap spacing of B0 in whole samples.
    PE_width =
        std::floor((PreEmphasis_width * C::kPEWidthPerUnit + m_Build.peWidthBase) * SamplesPerBit);
    return true;
}

bool Ostrel::Subnetwork_Subnetwork2::Setup() {
    // PE_width must be current before SetupB0 reads it.
    RunEquations();
    J2.SamplesPerBit = SamplesPerBit;
    J2.SampleInterval = 1.0 / (SamplesPerBit * C::kJitterBitRate);
    J2.Latency = C::kJitterLatency;
    J2.RJ = m_Build.jitterRJ;
    J2.DJ = C::kJitterDJ;
    bool ok = J2.Setup();

    // With the fork, the selector and the fork (given its single output port first) are set up
    // before B0; without it, B0 comes first.
    if (m_Build.preEmphasisFork) {
        ok = QuillonSelector::Setup(*this, PreEmphasis_setting, 1) && ok;
        input_output.output.Initialize(1);
        ok = input_output.Setup() && ok;
        ok = SetupB0() && ok;
    } else {
        ok = SetupB0() && ok;
        ok = QuillonSelector::Setup(*this, PreEmphasis_setting, 1) && ok;
    }
    return ok;
}

bool Ostrel::Subnetwork_Subnetwork2::SetupB0() {
    // The weights come from this build's process-wide B0_Coefficients,
    // which the first Setup of the build fills.
    const BasicTransmitterB0Coefficients& B0_Coefficients = m_Build.sharedB0Coefficients();
    // B0's coefficients form a 1 x kTaps array copied from the build's shared values.
    static constexpr size_t B0_Coefficients_Dimensions[2] = {1, C::kTaps};
    B0.Coefficients.ResizeMultidimensional(2, B0_Coefficients_Dimensions);
    B0.Coefficients.CopyFrom(B0_Coefficients.values, C::kTaps);
    // The tap spacing is PE_width truncated to int.
    B0.SamplesPerBit = static_cast<int>(PE_width);
    return B0.Setup();
}

// The initializer list follows the declaration order, in which Subnetwork2 comes before
// Subnetwork1.
Ostrel::Ostrel(const BasicTransmitterBuild& build)
    : Subnetwork2(build), Subnetwork1(build), m_Build(build) {
    BasicTransmitterTrace(m_Build, "Stage 0 *******\n");
    BasicTransmitterTrace(m_Build, "Stage 1 *******\n");
    VOD = 0;
    // A text lookup replaces the array; the default has the generated
    // capacity so that anything written in place of "Typ" fits.
    Corner = new char[C::kCornerCapacity]();
    // The () zero-fills the whole buffer; 4 bytes copies "Typ" together with its terminator.
    std::memcpy(Corner, "Typ", 4);
    BitRate = 1e10;
    SamplesPerBit = 100;
}

Ostrel::~Ostrel() {
    // Releases any connections that are still held before Corner is freed.
    DeleteBuffers();
    delete[] Corner;
}

bool Ostrel::RunEquations() {
    BasicTransmitterTrace(m_Build, "Stage 3 *******\n");
    // With the defaults this is 100 * 1e10 * kSampleRateFactor.
    SampleRate = static_cast<double>(SamplesPerBit) * BitRate * C::kSampleRateFactor;
    Band_width = m_Build.bandWidth;
    return true;
}

bool Ostrel::Setup() {
    BasicTransmitterTrace(m_Build, "Stage 4 *******\n");
    RunEquations();
    // Setup resets the pre-emphasis setting and width to 0 every time and passes SamplesPerBit and
    // VOD down before the subnetworks are set up.
    Subnetwork2.PreEmphasis_setting = 0;
    Subnetwork2.PreEmphasis_width = 0;
    Subnetwork1.SamplesPerBit = SamplesPerBit;
    Subnetwork1.VOD = VOD;
    const bool r1 = Subnetwork1.Setup();
    // Both results are kept apart and combined only at the end, so B2 is set up even if a
    // subnetwork fails.
    const bool r2 = Subnetwork2.Setup();

    B2.Bandwidth = Band_width;
    B2.BesselOrder = C::kBesselOrder;
    B2.NumTaps = C::kBesselTaps;
    B2.FFTSize = C::kBesselFFTSize;
    B2.SampleRate = SampleRate;
    const bool r3 = B2.Setup();

    dp1.SetRate(1);
    dp2.SetRate(1);
    return r1 && r2 && r3;
}

QuillonModelBuilder::DFModel* Ostrel::PreEmphasisFork() {
    // A null entry is skipped by the loops in Initialize and Finalize.
    return m_Build.preEmphasisFork ? &Subnetwork2.input_output : nullptr;
}

template <class Visitor>
void Ostrel::ForEachConnection(Visitor&& visit) {
    Subnetwork_Subnetwork1& n1 = Subnetwork1;
    Subnetwork_Subnetwork2& n2 = Subnetwork2;
    // In each build, exactly one of the two fork-dependent paths into B0 is visited.
    visit(m_pBuffer_dp1_To_Subnetwork1_dp1_output_input, dp1_CirBuf, n1.dp1_output.input);
    visit(m_pBuffer_B2_Output_To_dp2, B2.Output, dp2_CirBuf);
    QuillonSwingStage::ForEachConnection(*this, visit);
    if (m_Build.preEmphasisFork) {
        visit(m_pBuffer_Subnetwork2_input_output_output_0__To_Subnetwork2_B0_input,
              QuillonConnection::BusPort(n2.input_output.output, 0), n2.B0.input);
    }
    visit(m_pBuffer_Subnetwork2_B0_output_To_Subnetwork2_M9_input_0_, n2.B0.output,
          QuillonConnection::BusPort(n2.M9.input, 0));
    visit(
        m_pBuffer_Subnetwork1_Dbl_to_Int_at_C9_output_output_To_Subnetwork1_M9_control_CircularBuffer,
        n1.Dbl_to_Int_at_C9_output.output, n1.M9_control_CircularBuffer);
    visit(m_pBuffer_Subnetwork1_C9_output_To_Subnetwork1_Dbl_to_Int_at_C9_output_input,
          n1.C9.output, n1.Dbl_to_Int_at_C9_output.input);
    if (m_Build.preEmphasisFork) {
        visit(m_pBuffer_Subnetwork1_M9_output_To_Subnetwork2_input_output_input, n1.M9.output,
              n2.input_output.input);
    } else {
        visit(m_pBuffer_Subnetwork1_M9_output_To_Subnetwork2_B0_input, n1.M9.output, n2.B0.input);
    }
    visit(m_pBuffer_Subnetwork2_J2_Output_To_B2_Input, n2.J2.Output, B2.Input);
    visit(
        m_pBuffer_Subnetwork2_Dbl_to_Int_at_C9_output_output_To_Subnetwork2_M9_control_CircularBuffer,
        n2.Dbl_to_Int_at_C9_output.output, n2.M9_control_CircularBuffer);
    visit(m_pBuffer_Subnetwork2_C9_output_To_Subnetwork2_Dbl_to_Int_at_C9_output_input,
          n2.C9.output, n2.Dbl_to_Int_at_C9_output.input);
    visit(m_pBuffer_Subnetwork2_M9_output_To_Subnetwork2_J2_Input, n2.M9.output, n2.J2.Input);
}

void Ostrel::DeleteBuffers() {
    BasicTransmitterTrace(m_Build, "Stage 2 *******\n");
    // Each connection's pointer is handed to Release.
    ForEachConnection([](auto*& slot, auto&&, auto&&) { QuillonConnection::Release(slot); });
}

bool Ostrel::Initialize() {
    // Connections from an earlier Initialize are released before new ones are made.
    DeleteBuffers();
    BasicTransmitterTrace(m_Build, "Pem Initialize*************\n");
    // Every bus has its ports once Setup ran; before that a connection to a
    // bus port cannot be made and Initialize fails.
    bool connected = true;
    ForEachConnection([&connected](auto*& slot, auto&& producer, auto&& consumer) {
        // Connecting is evaluated first, so every connection is tried even after one fails.
        connected = QuillonConnection::ConnectPorts(slot, producer, consumer) && connected;
    });

    Subnetwork_Subnetwork1& n1 = Subnetwork1;
    Subnetwork_Subnetwork2& n2 = Subnetwork2;
    // clang-format off
    QuillonModelBuilder::DFModel* const blocks[] = {
        &B2,
        &n1.GI0, &n1.T0, &n1.GF0, &n1.GI1, &n1.T1, &n1.GF1,
        &n1.GI2, &n1.T2, &n1.GF2, &n1.GI3, &n1.T3, &n1.GF3,
        &n1.Dbl_to_Int_at_C9_output, &n1.C9, &n1.M9, &n1.dp1_output,
        &n2.J2,
        &n2.Dbl_to_Int_at_C9_output, &n2.C9, &n2.M9, PreEmphasisFork(),
        &n2.B0,
    };
    // clang-format on
    bool ok = connected;
    for (QuillonModelBuilder::DFModel* block : blocks) {
        if (block != nullptr) ok = block->Initialize() && ok;
    }
    // Ready only once the block-wise path's scratch is there too.
    m_bInitialized = false;
    if (ok) {
        m_BlockScratch.assign(QuillonTransmitterBlock::ScratchSize(), 0.0);
        m_bInitialized = true;
    }
    return m_bInitialized;
}

bool Ostrel::RunBlock(double* wave, size_t count) {
    // A negative branch means the swing selector's input is not fixed and valid; the pre-emphasis
    // selector must give input 0.
    const int branch = QuillonSelector::ConstantInput(Subnetwork1);
    if (branch < 0 || QuillonSelector::ConstantInput(Subnetwork2) != 0 || !m_bInitialized) {
        return false;
    }
    if (m_Build.traced) {
        // One trace line per sample, the same lines that count firings of Run would write.
        for (size_t i = 0; i < count; ++i) BasicTransmitterTrace(m_Build, "Stage 5 *******\n");
    }
    if (count == 0) return true;
    Subnetwork_Subnetwork2& n2 = Subnetwork2;
    const bool fork = m_Build.preEmphasisFork;
    QuillonTransmitterBlock::Run(*this, branch, n2.B0, wave, count, m_BlockScratch,
                                 [&n2, fork](double v) {
                                     // When the build has the fork, each value is stored in the
                                     // fork's first output port, where Run's fork would leave it.
                                     if (fork) n2.input_output.output[0][0] = v;
                                 });
    return true;
}

bool Ostrel::Run() {
    BasicTransmitterTrace(m_Build, "Stage 5 *******\n");
    Subnetwork_Subnetwork1& n1 = Subnetwork1;
    Subnetwork_Subnetwork2& n2 = Subnetwork2;

    // The input sample enters through dp1_CirBuf. B0 fires before the selector and the fork that
    // feed it, so it reads what they wrote in the previous call.
    dp1_CirBuf[0] = dp1[0];
    bool ok = n1.dp1_output.Run();
    ok = n2.B0.Run() && ok;
    ok = QuillonSelector::Run(n1) && ok;
    if (m_Build.preEmphasisFork) ok = n2.input_output.Run() && ok;

    ok = QuillonSwingStage::RunBranches(n1) && ok;

    ok = QuillonSelector::Run(n2) && ok;
    ok = n2.J2.Run() && ok;
    ok = B2.Run() && ok;

    // The output is read only after B2 has run, so it holds this call's filtered sample.
    dp2[0] = dp2_CirBuf[0];
    return ok;
}

bool Ostrel::Finalize() {
    // Cleared first, so RunBlock refuses to run until the next successful Initialize.
    m_bInitialized = false;
    BasicTransmitterTrace(m_Build, "Stage 6 *******\n");
    Subnetwork_Subnetwork1& n1 = Subnetwork1;
    Subnetwork_Subnetwork2& n2 = Subnetwork2;
    // clang-format off
    QuillonModelBuilder::DFModel* const blocks[] = {
        &B2, &n2.B0,
        &n1.Dbl_to_Int_at_C9_output, &n1.C9, &n1.M9, &n1.dp1_output,
        &n2.J2,
        &n2.Dbl_to_Int_at_C9_output, &n2.C9,
        &n1.GI0, &n1.GF0, &n1.T0, &n1.GI1, &n1.GF1, &n1.T1,
        &n1.GI2, &n1.GF2, &n1.T2, &n1.GI3, &n1.GF3, &n1.T3,
        &n2.M9, PreEmphasisFork(),
    };
    // clang-format on
    bool ok = true;
    for (QuillonModelBuilder::DFModel* block : blocks) {
        if (block != nullptr) ok = block->Finalize() && ok;
    }
    // Connections are released only after every block has finalized.
    DeleteBuffers();
    return ok;
}
