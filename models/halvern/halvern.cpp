/*
 * Implements the Halvern transmitter's life cycle. Setup copies the deck parameters into both
 * subnetworks, picks the swing set, works out the pre-emphasis setting and each FFE stage's taps,
 * and configures the output filter. Initialize then connects every producer and consumer port
 * through one shared connection list and initializes the blocks. Setup must come first, because it
 * sizes the fork and multiplexer buses whose ports Initialize connects. Run fires one sample
 * through a fixed block order, RunBlock takes the block-wise path when both selectors are fixed,
 * and Finalize and the destructor release the connections.
 */
#include "models/halvern/halvern.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "models/common/connection.h"
#include "models/common/selector.h"
#include "models/common/swing_stage.h"
#include "models/common/transmitter_block.h"

using QuillonModelBuilder::BlindFFE;

namespace {

// The sixteen FFE stages of the pre-emphasis subnetwork, in index order.
BlindFFE Halvern::Subnetwork_Subnetwork2::*const kStages[HalvernConstants::kStageCount] = {
    &Halvern::Subnetwork_Subnetwork2::B0,  &Halvern::Subnetwork_Subnetwork2::B1,
    &Halvern::Subnetwork_Subnetwork2::B2,  &Halvern::Subnetwork_Subnetwork2::B3,
    &Halvern::Subnetwork_Subnetwork2::B4,  &Halvern::Subnetwork_Subnetwork2::B5,
    &Halvern::Subnetwork_Subnetwork2::B6,  &Halvern::Subnetwork_Subnetwork2::B7,
    &Halvern::Subnetwork_Subnetwork2::B8,  &Halvern::Subnetwork_Subnetwork2::B9,
    &Halvern::Subnetwork_Subnetwork2::B10, &Halvern::Subnetwork_Subnetwork2::B11,
    &Halvern::Subnetwork_Subnetwork2::B12, &Halvern::Subnetwork_Subnetwork2::B13,
    &Halvern::Subnetwork_Subnetwork2::B14, &Halvern::Subnetwork_Subnetwork2::B15,
};

// The pre-emphasis setting EN_LIMIT * (EN_PRE * PRE + 4 * EN_DE * DE) in
// 32-bit two's-complement arithmetic.  Parameters come from the deck and may
// be any int, so the products wrap instead of overflowing; a setting outside
// 0..15 makes the multiplexer fail every Run.
int PreEmphasisSetting(int en_limit, int en_pre, int pre, int en_de, int de) {
    // Worked example: EN_LIMIT 1, EN_PRE 1, PRE 2, EN_DE 1, DE 3 gives sum = 2 + 4*3 = 14, so the
    // setting is 14. EN_LIMIT 0 gives 0 whatever the rest, which selects stage 0.
    const uint32_t sum = static_cast<uint32_t>(en_pre) * static_cast<uint32_t>(pre) +
                         4u * static_cast<uint32_t>(en_de) * static_cast<uint32_t>(de);
    return static_cast<int>(static_cast<uint32_t>(en_limit) * sum);
}

// Taps of stage p for the given enables.  A build with the enable rule forms
// them afresh for every instance from that instance's own enables, so two
// instances with different enables in one process each run their own taps,
// whatever order they were set up in.  The enables enter the products as
// doubles.
HalvernConstants::StageTaps StageTapsOf(const HalvernBuild& build, int p, int en_pre, int en_de,
                                        int en_limit) {
    // A fixed-table build ignores the enables and returns the stored taps of stage p.
    if (build.tapRule == HalvernConstants::TapRule::kFixedTable) return build.stageTaps[p];
    const HalvernConstants::EnableTapRule& rule = build.enableTaps;
    // Only stage 0, and only when limiting is off, takes a whole stored tap set instead of the
    // formed one.
    if (p == 0 && en_limit != 1) return rule.stage0Unlimited;
    // The first tap is chosen by the remainder of p over kPreParts and the third by the quotient.
    // The middle tap is the same rule.c1 for every stage.
    const HalvernConstants::EnabledTap& c0 = rule.c0[p % HalvernConstants::kPreParts];
    const HalvernConstants::EnabledTap& c2 = rule.c2[p / HalvernConstants::kPreParts];
    return {{c0.base - (c0.perEnable * static_cast<double>(en_pre)), rule.c1,
             c2.base - (c2.perEnable * static_cast<double>(en_de))}};
}

}  // namespace

// k must lie in 0 .. kStageCount-1, because it indexes the member table directly.
BlindFFE* Halvern::Subnetwork_Subnetwork2::Stage(int k) { return &(this->*kStages[k]); }

// Loading the linear set here gives the NL members values before any Setup. Setup replaces them
// with the limiting set when EN_LIMIT is 1.
Halvern::Subnetwork_Subnetwork1::Subnetwork_Subnetwork1(const HalvernBuild& build)
    : m_Build(build) {
    LoadSwingSet(m_Build.linearSwing);
}

void Halvern::Subnetwork_Subnetwork1::LoadSwingSet(const HalvernConstants::SwingPair* s) {
    NL1_ARG = s[0].scale;
    NL1_GAIN = s[0].amplitude;
    NL2_ARG = s[1].scale;
    NL2_GAIN = s[1].amplitude;
    NL3_ARG = s[2].scale;
    NL3_GAIN = s[2].amplitude;
    NL4_ARG = s[3].scale;
    NL4_GAIN = s[3].amplitude;
}

bool Halvern::Subnetwork_Subnetwork1::RunEquations() {
    // With the defaults, 100 samples per bit at a SampleRate of 1e12 gives an interval of 1e-14.
    SampleInterval = 1.0 / (SamplesPerBit * SampleRate);
    return true;
}

bool Halvern::Subnetwork_Subnetwork1::Setup() {
    // The set must be loaded before SetGains, because the gains copy the NL values at that moment
    // and do not follow later changes.
    if (EN_LIMIT == 1) LoadSwingSet(m_Build.limitingSwing);
    QuillonSwingStage::SetGains(*this);
    // The result is the selector's alone. The fork is sized here so that the four BusPort
    // connections that Initialize makes have ports to attach to.
    const bool ok = QuillonSelector::Setup(*this, VOD, HalvernConstants::kSwingBranches);
    dp1_output.output.Initialize(HalvernConstants::kSwingBranches);
    return ok;
}

bool Halvern::Subnetwork_Subnetwork2::RunEquations() {
    // The model's Setup writes PreEmphasis_width as 0, so this reduces to floor(kPEWidthBase *
    // SamplesPerBit).
    PE_width = std::floor(
        (PreEmphasis_width * HalvernConstants::kPEWidthPerUnit + HalvernConstants::kPEWidthBase) *
        SamplesPerBit);
    return true;
}

bool Halvern::Subnetwork_Subnetwork2::Setup() {
    // This call has to come first because PE_width feeds every stage's SamplesPerBit below.
    RunEquations();
    J2.SamplesPerBit = SamplesPerBit;
    // The interval uses the fixed jitter bit rate, not the model's BitRate.
    J2.SampleInterval = 1.0 / (SamplesPerBit * HalvernConstants::kJitterBitRate);
    J2.Latency = HalvernConstants::kJitterLatency;
    J2.RJ = m_Build.jitterRJ;
    J2.DJ = HalvernConstants::kJitterDJ;
    const bool jitter_ok = J2.Setup();

    const bool mux_ok =
        QuillonSelector::Setup(*this, PreEmphasis_setting, HalvernConstants::kStageCount);
    // The fork gets one output per FFE stage, matching the sixteen input connections.
    input_output.output.Initialize(HalvernConstants::kStageCount);

    // Each stage's coefficients form a 1-by-3 array that is filled from the three taps.
    const size_t dimensions[2] = {1, 3};
    for (int k = 0; k < HalvernConstants::kStageCount; ++k) {
        // The enables read here are this instance's copies, which the model's Setup wrote before
        // calling this Setup.
        const HalvernConstants::StageTaps taps = StageTapsOf(m_Build, k, EN_PRE, EN_DE, EN_LIMIT);
        BlindFFE* stage = Stage(k);
        stage->Coefficients.ResizeMultidimensional(2, dimensions);
        stage->Coefficients.CopyFrom(taps.c, 3);
        stage->SamplesPerBit = static_cast<int>(PE_width);
    }
    // Only the jitter and selector results count; the stage configuration above reports nothing.
    return jitter_ok && mux_ok;
}

// The subnetworks bind to `build` itself rather than to m_Build. m_Build is declared after them,
// so it is not yet bound when they are constructed.
Halvern::Halvern(const HalvernBuild& build)
    : Subnetwork2(build), Subnetwork1(build), m_Build(build) {
    // The four bytes hold "Typ" and its terminator. The buffer is owned and freed with delete[],
    // so any replacement must also come from new[].
    Corner = new char[4];
    std::memcpy(Corner, "Typ", 4);
}

Halvern::~Halvern() {
    DeleteBuffers();
    delete[] Corner;
}

bool Halvern::RunEquations() {
    // Band_width comes from the build, not from the deck.
    SampleRate = static_cast<double>(SamplesPerBit) * BitRate * HalvernConstants::kSampleRateFactor;
    Band_width = m_Build.bandWidth;
    return true;
}

bool Halvern::Setup() {
    // RunEquations comes first because B2 below reads SampleRate. The deck values are copied in
    // before the subnetwork Setups because those Setups read them.
    RunEquations();
    Subnetwork1.SamplesPerBit = SamplesPerBit;
    Subnetwork1.VOD = VOD;
    Subnetwork1.EN_LIMIT = EN_LIMIT;
    // The setting uses wrapping arithmetic. A value outside 0..15 makes M9 fail every Run and
    // makes ConstantInput return -1, which disables RunBlock.
    Subnetwork2.PreEmphasis_setting = PreEmphasisSetting(EN_LIMIT, EN_PRE, PRE, EN_DE, DE);
    Subnetwork2.PreEmphasis_width = 0;
    Subnetwork2.EN_DE = EN_DE;
    Subnetwork2.EN_PRE = EN_PRE;
    Subnetwork2.EN_LIMIT = EN_LIMIT;
    // Both subnetworks are set up even when the first one fails; their results are ANDed at the
    // end.
    const bool s1 = Subnetwork1.Setup();
    const bool s2 = Subnetwork2.Setup();

    B2.Bandwidth = Band_width;
    B2.BesselOrder = HalvernConstants::kBesselOrder;
    B2.NumTaps = HalvernConstants::kBesselTaps;
    B2.SampleRate = SampleRate;
    B2.FFTSize = HalvernConstants::kBesselFFTSize;
    const bool s3 = B2.Setup();

    // Each port carries one item per firing.
    dp1.SetRate(1);
    dp2.SetRate(1);
    return s1 && s2 && s3;
}

template <class Visitor>
void Halvern::ForEachConnection(Visitor&& visit) {
    // This list is the only place connections are named: Initialize connects exactly these slots
    // and DeleteBuffers releases exactly these. A connection added here is therefore both made and
    // freed.
    visit(m_pBuffer_dp1_To_Subnetwork1_dp1_output_input, dp1_CirBuf, Subnetwork1.dp1_output.input);
    visit(m_pBuffer_B2_Output_To_dp2, B2.Output, dp2_CirBuf);
    QuillonSwingStage::ForEachConnection(*this, visit);
    visit(m_pBuffer_Subnetwork2_input_output_output_0__To_Subnetwork2_B0_input,
          QuillonConnection::BusPort(Subnetwork2.input_output.output, 0), Subnetwork2.B0.input);
    visit(m_pBuffer_Subnetwork2_B0_output_To_Subnetwork2_M9_input_0_, Subnetwork2.B0.output,
          QuillonConnection::BusPort(Subnetwork2.M9.input, 0));
    visit(m_pBuffer_Subnetwork2_input_output_output_1__To_Subnetwork2_B1_input,
          QuillonConnection::BusPort(Subnetwork2.input_output.output, 1), Subnetwork2.B1.input);
    visit(m_pBuffer_Subnetwork2_B1_output_To_Subnetwork2_M9_input_1_, Subnetwork2.B1.output,
          QuillonConnection::BusPort(Subnetwork2.M9.input, 1));
    visit(m_pBuffer_Subnetwork2_input_output_output_2__To_Subnetwork2_B2_input,
          QuillonConnection::BusPort(Subnetwork2.input_output.output, 2), Subnetwork2.B2.input);
    visit(m_pBuffer_Subnetwork2_B2_output_To_Subnetwork2_M9_input_2_, Subnetwork2.B2.output,
          QuillonConnection::BusPort(Subnetwork2.M9.input, 2));
    visit(m_pBuffer_Subnetwork2_input_output_output_3__To_Subnetwork2_B3_input,
          QuillonConnection::BusPort(Subnetwork2.input_output.output, 3), Subnetwork2.B3.input);
    visit(m_pBuffer_Subnetwork2_B3_output_To_Subnetwork2_M9_input_3_, Subnetwork2.B3.output,
          QuillonConnection::BusPort(Subnetwork2.M9.input, 3));
    visit(m_pBuffer_Subnetwork2_input_output_output_4__To_Subnetwork2_B4_input,
          QuillonConnection::BusPort(Subnetwork2.input_output.output, 4), Subnetwork2.B4.input);
    visit(m_pBuffer_Subnetwork2_B4_output_To_Subnetwork2_M9_input_4_, Subnetwork2.B4.output,
          QuillonConnection::BusPort(Subnetwork2.M9.input, 4));
    visit(m_pBuffer_Subnetwork2_input_output_output_5__To_Subnetwork2_B5_input,
          QuillonConnection::BusPort(Subnetwork2.input_output.output, 5), Subnetwork2.B5.input);
    visit(m_pBuffer_Subnetwork2_B5_output_To_Subnetwork2_M9_input_5_, Subnetwork2.B5.output,
          QuillonConnection::BusPort(Subnetwork2.M9.input, 5));
    visit(m_pBuffer_Subnetwork2_input_output_output_6__To_Subnetwork2_B6_input,
          QuillonConnection::BusPort(Subnetwork2.input_output.output, 6), Subnetwork2.B6.input);
    visit(m_pBuffer_Subnetwork2_B6_output_To_Subnetwork2_M9_input_6_, Subnetwork2.B6.output,
          QuillonConnection::BusPort(Subnetwork2.M9.input, 6));
    visit(m_pBuffer_Subnetwork2_input_output_output_7__To_Subnetwork2_B7_input,
          QuillonConnection::BusPort(Subnetwork2.input_output.output, 7), Subnetwork2.B7.input);
    visit(m_pBuffer_Subnetwork2_B7_output_To_Subnetwork2_M9_input_7_, Subnetwork2.B7.output,
          QuillonConnection::BusPort(Subnetwork2.M9.input, 7));
    visit(m_pBuffer_Subnetwork2_input_output_output_8__To_Subnetwork2_B8_input,
          QuillonConnection::BusPort(Subnetwork2.input_output.output, 8), Subnetwork2.B8.input);
    visit(m_pBuffer_Subnetwork2_B8_output_To_Subnetwork2_M9_input_8_, Subnetwork2.B8.output,
          QuillonConnection::BusPort(Subnetwork2.M9.input, 8));
    visit(m_pBuffer_Subnetwork2_input_output_output_9__To_Subnetwork2_B9_input,
          QuillonConnection::BusPort(Subnetwork2.input_output.output, 9), Subnetwork2.B9.input);
    visit(m_pBuffer_Subnetwork2_B9_output_To_Subnetwork2_M9_input_9_, Subnetwork2.B9.output,
          QuillonConnection::BusPort(Subnetwork2.M9.input, 9));
    visit(m_pBuffer_Subnetwork2_input_output_output_10__To_Subnetwork2_B10_input,
          QuillonConnection::BusPort(Subnetwork2.input_output.output, 10), Subnetwork2.B10.input);
    visit(m_pBuffer_Subnetwork2_B10_output_To_Subnetwork2_M9_input_10_, Subnetwork2.B10.output,
          QuillonConnection::BusPort(Subnetwork2.M9.input, 10));
    visit(m_pBuffer_Subnetwork2_input_output_output_11__To_Subnetwork2_B11_input,
          QuillonConnection::BusPort(Subnetwork2.input_output.output, 11), Subnetwork2.B11.input);
    visit(m_pBuffer_Subnetwork2_B11_output_To_Subnetwork2_M9_input_11_, Subnetwork2.B11.output,
          QuillonConnection::BusPort(Subnetwork2.M9.input, 11));
    visit(m_pBuffer_Subnetwork2_input_output_output_12__To_Subnetwork2_B12_input,
          QuillonConnection::BusPort(Subnetwork2.input_output.output, 12), Subnetwork2.B12.input);
    visit(m_pBuffer_Subnetwork2_B12_output_To_Subnetwork2_M9_input_12_, Subnetwork2.B12.output,
          QuillonConnection::BusPort(Subnetwork2.M9.input, 12));
    visit(m_pBuffer_Subnetwork2_input_output_output_13__To_Subnetwork2_B13_input,
          QuillonConnection::BusPort(Subnetwork2.input_output.output, 13), Subnetwork2.B13.input);
    visit(m_pBuffer_Subnetwork2_B13_output_To_Subnetwork2_M9_input_13_, Subnetwork2.B13.output,
          QuillonConnection::BusPort(Subnetwork2.M9.input, 13));
    visit(m_pBuffer_Subnetwork2_input_output_output_14__To_Subnetwork2_B14_input,
          QuillonConnection::BusPort(Subnetwork2.input_output.output, 14), Subnetwork2.B14.input);
    visit(m_pBuffer_Subnetwork2_B14_output_To_Subnetwork2_M9_input_14_, Subnetwork2.B14.output,
          QuillonConnection::BusPort(Subnetwork2.M9.input, 14));
    visit(m_pBuffer_Subnetwork2_input_output_output_15__To_Subnetwork2_B15_input,
          QuillonConnection::BusPort(Subnetwork2.input_output.output, 15), Subnetwork2.B15.input);
    visit(m_pBuffer_Subnetwork2_B15_output_To_Subnetwork2_M9_input_15_, Subnetwork2.B15.output,
          QuillonConnection::BusPort(Subnetwork2.M9.input, 15));
    visit(
        m_pBuffer_Subnetwork1_Dbl_to_Int_at_C9_output_output_To_Subnetwork1_M9_control_CircularBuffer,
        Subnetwork1.Dbl_to_Int_at_C9_output.output, Subnetwork1.M9_control_CircularBuffer);
    visit(m_pBuffer_Subnetwork1_C9_output_To_Subnetwork1_Dbl_to_Int_at_C9_output_input,
          Subnetwork1.C9.output, Subnetwork1.Dbl_to_Int_at_C9_output.input);
    // This is the bridge between the subnetworks: the swing multiplexer's output feeds the
    // pre-emphasis fork, and the stages read that fork.
    visit(m_pBuffer_Subnetwork1_M9_output_To_Subnetwork2_input_output_input, Subnetwork1.M9.output,
          Subnetwork2.input_output.input);
    visit(m_pBuffer_Subnetwork2_J2_Output_To_B2_Input, Subnetwork2.J2.Output, B2.Input);
    visit(
        m_pBuffer_Subnetwork2_Dbl_to_Int_at_C9_output_output_To_Subnetwork2_M9_control_CircularBuffer,
        Subnetwork2.Dbl_to_Int_at_C9_output.output, Subnetwork2.M9_control_CircularBuffer);
    visit(m_pBuffer_Subnetwork2_C9_output_To_Subnetwork2_Dbl_to_Int_at_C9_output_input,
          Subnetwork2.C9.output, Subnetwork2.Dbl_to_Int_at_C9_output.input);
    visit(m_pBuffer_Subnetwork2_M9_output_To_Subnetwork2_J2_Input, Subnetwork2.M9.output,
          Subnetwork2.J2.Input);
}

void Halvern::DeleteBuffers() {
    // Each connection slot is handed to Release. This runs from Initialize before reconnecting,
    // from Finalize and from the destructor.
    ForEachConnection([](auto*& slot, auto&&, auto&&) { QuillonConnection::Release(slot); });
}

bool Halvern::Initialize() {
    // Releasing first means a repeated Initialize builds fresh connections.
    DeleteBuffers();
    bool connected = true;
    // Every connection is attempted even after one fails; connected is the AND of all of them.
    ForEachConnection([&connected](auto*& slot, auto&& producer, auto&& consumer) {
        connected = QuillonConnection::ConnectPorts(slot, producer, consumer) && connected;
    });

    // Only the output filter, the four tanh blocks, both constants, J2 and the sixteen stages are
    // initialized here. Their results are ANDed, and every call runs.
    bool ok = B2.Initialize();
    ok = Subnetwork1.T0.Initialize() && ok;
    ok = Subnetwork1.T1.Initialize() && ok;
    ok = Subnetwork1.T2.Initialize() && ok;
    ok = Subnetwork1.T3.Initialize() && ok;
    ok = Subnetwork1.C9.Initialize() && ok;
    ok = Subnetwork2.J2.Initialize() && ok;
    ok = Subnetwork2.C9.Initialize() && ok;
    for (int k = 0; k < HalvernConstants::kStageCount; ++k) {
        ok = Subnetwork2.Stage(k)->Initialize() && ok;
    }
    // Ready only once the block-wise path's scratch is there too.
    m_bInitialized = false;
    if (ok && connected) {
        // This holds 2 * (1024 + 2) = 2052 doubles: the first kChunk + 2 for swing outputs and the
        // rest for stage outputs.
        m_BlockScratch.assign(QuillonTransmitterBlock::ScratchSize(), 0.0);
        m_bInitialized = true;
    }
    return m_bInitialized;
}

bool Halvern::RunBlock(double* wave, size_t count) {
    // Both selectors are checked on every call, because a fresh Setup may change C9 or the bus
    // sizes.
    const int branch = QuillonSelector::ConstantInput(Subnetwork1);
    const int stage = QuillonSelector::ConstantInput(Subnetwork2);
    // Returning false before any work leaves every item untouched, so the caller can fire Run per
    // sample instead.
    if (branch < 0 || stage < 0 || !m_bInitialized) return false;
    // An empty block succeeds without changing state.
    if (count == 0) return true;
    Subnetwork_Subnetwork2& n2 = Subnetwork2;
    QuillonTransmitterBlock::Run(*this, branch, *n2.Stage(stage), wave, count, m_BlockScratch,
                                 [&n2](double v) {
                                     // Every fork output receives the last swing value, as a Run
                                     // of the input_output fork would write it. This lets the next
                                     // Run's stages read the same item.
                                     for (size_t k = 0; k < n2.input_output.output.GetSize(); ++k) {
                                         n2.input_output.output[k][0] = v;
                                     }
                                 });
    return true;
}

bool Halvern::Run() {
    Subnetwork_Subnetwork1& n1 = Subnetwork1;
    Subnetwork_Subnetwork2& n2 = Subnetwork2;

    // The input is copied into dp1_CirBuf before the fork fires, so the fork forwards this
    // firing's sample.
    dp1_CirBuf[0] = dp1[0];
    bool ok = n1.dp1_output.Run();
    // The stages fire before the input_output fork, so they read what the fork wrote one firing
    // earlier. Trace: sample n leaves GF at firing n, the swing multiplexer copies it and the fork
    // forwards it at firing n+1, and the stages read it at firing n+2. QuillonTransmitterBlock
    // assumes exactly this two-sample delay.
    for (int k = 0; k < HalvernConstants::kStageCount; ++k) ok = n2.Stage(k)->Run() && ok;

    // The swing selector fires before the branches, so it copies the GF outputs left by the
    // previous firing.
    ok = QuillonSelector::Run(n1) && ok;

    ok = n2.input_output.Run() && ok;

    ok = QuillonSwingStage::RunBranches(n1) && ok;

    // The pre-emphasis selector fires after the stages, so it passes their output from this firing
    // without adding delay.
    ok = QuillonSelector::Run(n2) && ok;

    ok = n2.J2.Run() && ok;
    ok = B2.Run() && ok;

    // The output is taken from dp2_CirBuf, which receives B2's output through its connection.
    dp2[0] = dp2_CirBuf[0];
    return ok;
}

bool Halvern::Finalize() {
    // Clearing the flag first makes RunBlock refuse to run until a later Initialize succeeds.
    m_bInitialized = false;
    bool ok = B2.Finalize();
    for (int k = 0; k < HalvernConstants::kStageCount; ++k) {
        ok = Subnetwork2.Stage(k)->Finalize() && ok;
    }
    ok = Subnetwork2.J2.Finalize() && ok;
    ok = Subnetwork1.T0.Finalize() && ok;
    ok = Subnetwork1.T1.Finalize() && ok;
    ok = Subnetwork1.T2.Finalize() && ok;
    ok = Subnetwork1.T3.Finalize() && ok;
    // Connections are released only after every block has been finalized.
    DeleteBuffers();
    return ok;
}
