/*
 * Builds and runs a receiver chain: each input sample fans out through input_output to sixteen
 * SDomainIIR stages, stage k feeds input k of M9, M9 gets its control from C9 through
 * Dbl_to_Int_at_C9_output, and M9 feeds J1, then B2, then the output. Setup configures every block
 * from the build's stage rows and the receiver constants. Initialize wires all ports through the
 * one connection list that DeleteBuffers also walks. Run fires every block once per sample, while
 * RunBlock filters a whole waveform in place through the selected stage only, and only after a
 * successful Initialize. Finalize and the destructor release the buffers, array parameters and
 * Corner.
 */
#include "models/calvane/calvane.h"

#include <algorithm>
#include <cstring>

#include "models/common/connection.h"
#include "models/common/selector.h"

using QuillonModelBuilder::SDomainIIR;

namespace {

// The sixteen equaliser stages, in index order: stage k is input k of M9.
SDomainIIR Calvane::Subnetwork_Subnetwork1::*const kStages[ReceiverConstants::kStageCount] = {
    &Calvane::Subnetwork_Subnetwork1::S0,  &Calvane::Subnetwork_Subnetwork1::S1,
    &Calvane::Subnetwork_Subnetwork1::S2,  &Calvane::Subnetwork_Subnetwork1::S3,
    &Calvane::Subnetwork_Subnetwork1::S4,  &Calvane::Subnetwork_Subnetwork1::S5,
    &Calvane::Subnetwork_Subnetwork1::S6,  &Calvane::Subnetwork_Subnetwork1::S7,
    &Calvane::Subnetwork_Subnetwork1::S8,  &Calvane::Subnetwork_Subnetwork1::S9,
    &Calvane::Subnetwork_Subnetwork1::S10, &Calvane::Subnetwork_Subnetwork1::S11,
    &Calvane::Subnetwork_Subnetwork1::S12, &Calvane::Subnetwork_Subnetwork1::S13,
    &Calvane::Subnetwork_Subnetwork1::S14, &Calvane::Subnetwork_Subnetwork1::S15,
};

// The stages' labels, which their messages carry.
const char* const kStageNames[ReceiverConstants::kStageCount] = {
    "S0", "S1", "S2",  "S3",  "S4",  "S5",  "S6",  "S7",
    "S8", "S9", "S10", "S11", "S12", "S13", "S14", "S15",
};

// Samples per pass of the block-wise path: a few kilobytes, which stay in
// the cache from one block to the next.
constexpr size_t kBlockChunk = 1024;

// Default Corner: a 100-character array holding "Typ".  The parameter
// lookup replaces the array with one of its own when the deck gives Corner.
constexpr size_t kCornerCapacity = 100;

}  // namespace

// No range check: k must lie in [0, kStageCount), because it indexes the member-pointer table
// directly.
SDomainIIR* Calvane::Subnetwork_Subnetwork1::Stage(int k) { return &(this->*kStages[k]); }

bool Calvane::Subnetwork_Subnetwork1::Setup() {
    // Each stage is K (s - z) / ((s - p1)(s - p2)(s - p3)): a 1 x 3 row of
    // real poles, a 1 x 1 row holding the zero, no complex roots, rad/s.
    const size_t realPoleDimensions[2] = {1, 3};
    // Empty 0 x 0 rows, so a stage has no complex-conjugate poles or zeros.
    const size_t complexPoleDimensions[2] = {0, 0};
    const size_t realZeroDimensions[2] = {1, 1};
    const size_t complexZeroDimensions[2] = {0, 0};
    bool ok = true;
    for (int k = 0; k < ReceiverConstants::kStageCount; ++k) {
        const ReceiverConstants::StageRow& row = m_Build.stages[k];
        SDomainIIR* stage = Stage(k);
        stage->SampleRate = SampleRate;
        stage->m_dGain = row.gain;
        stage->m_RealPoles.ResizeMultidimensional(2, realPoleDimensions);
        // The row is first given its 1 x 3 dimensions, and CopyFrom then fills its three entries
        // from the build row.
        stage->m_RealPoles.CopyFrom(row.poles, 3);
        stage->m_ComplexConjugatePoles.ResizeMultidimensional(2, complexPoleDimensions);
        stage->m_RealZeros.ResizeMultidimensional(2, realZeroDimensions);
        stage->m_RealZeros.CopyFrom(&row.zero, 1);
        stage->m_ComplexConjugateZeros.ResizeMultidimensional(2, complexZeroDimensions);
        stage->m_FreqUnit = SDomainIIR::eRad;
        // Points into the static label table, so the name stays valid as long as the program runs.
        stage->m_pStageName = kStageNames[k];
        // Setup is called before the && so that a failed stage does not stop the later stages from
        // being set up; ok still records the failure.
        ok = stage->Setup() && ok;
    }
    // The selector is set up over all kStageCount inputs with the current CTLE_setting, which
    // Calvane::Setup copies from EQ beforehand.
    ok = QuillonSelector::Setup(*this, CTLE_setting, ReceiverConstants::kStageCount) && ok;
    // One output port per stage, matching the BusPort indices 0 to 15 that ForEachConnection uses
    // for the fan-out.
    input_output.output.Initialize(ReceiverConstants::kStageCount);
    return input_output.Setup() && ok;
}

// Corner starts as an owned, zero-filled 100-character array; the 4-byte copy includes the
// terminator of "Typ".
Calvane::Calvane(const ReceiverBuild& build) : Subnetwork1(build), m_Build(build) {
    Corner = new char[kCornerCapacity]();
    std::memcpy(Corner, "Typ", 4);
}

// Buffers and array parameters are released before Corner, which this object owns from
// construction.
Calvane::~Calvane() {
    DeleteBuffers();
    DeleteArrayParameters();
    delete[] Corner;
}

// Example: a SampleRate of 1e11 gives 1e-11 s; a zero rate gives infinity rather than a trap,
// because the division is in double arithmetic.
bool Calvane::RunEquations() {
    SampleInterval = 1.0 / SampleRate;
    return true;
}

// Array parameters are dropped before anything is configured. RunEquations must run before J1 is
// set up, because J1 reads SampleInterval.
bool Calvane::Setup() {
    DeleteArrayParameters();
    RunEquations();
    Subnetwork1.SampleRate = SampleRate;
    Subnetwork1.CTLE_setting = EQ;
    // s1, s2 and s3 are kept in separate variables, so all three parts are set up even when an
    // earlier one fails.
    const bool s1 = Subnetwork1.Setup();

    // Only the whole text "Typ", case-sensitive, is the typical corner.
    const bool typical = Corner != nullptr && std::strcmp(Corner, "Typ") == 0;
    J1.SamplesPerBit = SamplesPerBit;
    J1.SampleInterval = SampleInterval;
    // A Corner other than exactly "Typ", including a null Corner, selects latencyOther.
    J1.Latency = typical ? m_Build.latencyTyp : m_Build.latencyOther;
    J1.RJ = ReceiverConstants::kJitterRJ;
    J1.DJ = ReceiverConstants::kJitterDJ;
    const bool s2 = J1.Setup();

    B2.Bandwidth = ReceiverConstants::kBesselBandwidth;
    B2.BesselOrder = ReceiverConstants::kBesselOrder;
    B2.SampleRate = SampleRate;
    B2.NumTaps = ReceiverConstants::kBesselTaps;
    B2.FFTSize = ReceiverConstants::kBesselFFTSize;
    const bool s3 = B2.Setup();

    // Both outer ports move one item per firing.
    input.SetRate(1);
    output.SetRate(1);
    return s1 && s2 && s3;
}

// One list of every connection as (buffer slot, producer port, consumer port). DeleteBuffers and
// Initialize both walk it, so releasing and connecting always cover the same set.
template <class Visitor>
void Calvane::ForEachConnection(Visitor&& visit) {
    Subnetwork_Subnetwork1& n1 = Subnetwork1;
    visit(m_pBuffer_input_To_Subnetwork1_input_output_input, input_CirBuf, n1.input_output.input);
    visit(m_pBuffer_B2_Output_To_output, B2.Output, output_CirBuf);
    visit(m_pBuffer_J1_Output_To_B2_Input, J1.Output, B2.Input);
    visit(m_pBuffer_Subnetwork1_S0_m_dOutput_0__To_Subnetwork1_M9_input_0_, n1.S0.m_dOutput[0],
          QuillonConnection::BusPort(n1.M9.input, 0));
    visit(m_pBuffer_Subnetwork1_S1_m_dOutput_0__To_Subnetwork1_M9_input_1_, n1.S1.m_dOutput[0],
          QuillonConnection::BusPort(n1.M9.input, 1));
    visit(m_pBuffer_Subnetwork1_S2_m_dOutput_0__To_Subnetwork1_M9_input_2_, n1.S2.m_dOutput[0],
          QuillonConnection::BusPort(n1.M9.input, 2));
    visit(m_pBuffer_Subnetwork1_S3_m_dOutput_0__To_Subnetwork1_M9_input_3_, n1.S3.m_dOutput[0],
          QuillonConnection::BusPort(n1.M9.input, 3));
    visit(m_pBuffer_Subnetwork1_S4_m_dOutput_0__To_Subnetwork1_M9_input_4_, n1.S4.m_dOutput[0],
          QuillonConnection::BusPort(n1.M9.input, 4));
    visit(m_pBuffer_Subnetwork1_S5_m_dOutput_0__To_Subnetwork1_M9_input_5_, n1.S5.m_dOutput[0],
          QuillonConnection::BusPort(n1.M9.input, 5));
    visit(m_pBuffer_Subnetwork1_S6_m_dOutput_0__To_Subnetwork1_M9_input_6_, n1.S6.m_dOutput[0],
          QuillonConnection::BusPort(n1.M9.input, 6));
    visit(m_pBuffer_Subnetwork1_S7_m_dOutput_0__To_Subnetwork1_M9_input_7_, n1.S7.m_dOutput[0],
          QuillonConnection::BusPort(n1.M9.input, 7));
    visit(m_pBuffer_Subnetwork1_S8_m_dOutput_0__To_Subnetwork1_M9_input_8_, n1.S8.m_dOutput[0],
          QuillonConnection::BusPort(n1.M9.input, 8));
    visit(m_pBuffer_Subnetwork1_S9_m_dOutput_0__To_Subnetwork1_M9_input_9_, n1.S9.m_dOutput[0],
          QuillonConnection::BusPort(n1.M9.input, 9));
    visit(m_pBuffer_Subnetwork1_S10_m_dOutput_0__To_Subnetwork1_M9_input_10_, n1.S10.m_dOutput[0],
          QuillonConnection::BusPort(n1.M9.input, 10));
    visit(m_pBuffer_Subnetwork1_S11_m_dOutput_0__To_Subnetwork1_M9_input_11_, n1.S11.m_dOutput[0],
          QuillonConnection::BusPort(n1.M9.input, 11));
    visit(m_pBuffer_Subnetwork1_S12_m_dOutput_0__To_Subnetwork1_M9_input_12_, n1.S12.m_dOutput[0],
          QuillonConnection::BusPort(n1.M9.input, 12));
    visit(m_pBuffer_Subnetwork1_S13_m_dOutput_0__To_Subnetwork1_M9_input_13_, n1.S13.m_dOutput[0],
          QuillonConnection::BusPort(n1.M9.input, 13));
    visit(m_pBuffer_Subnetwork1_S14_m_dOutput_0__To_Subnetwork1_M9_input_14_, n1.S14.m_dOutput[0],
          QuillonConnection::BusPort(n1.M9.input, 14));
    visit(m_pBuffer_Subnetwork1_S15_m_dOutput_0__To_Subnetwork1_M9_input_15_, n1.S15.m_dOutput[0],
          QuillonConnection::BusPort(n1.M9.input, 15));
    // Control path: C9's output goes through the converter into M9's control buffer.
    visit(
        m_pBuffer_Subnetwork1_Dbl_to_Int_at_C9_output_output_To_Subnetwork1_M9_control_CircularBuffer,
        n1.Dbl_to_Int_at_C9_output.output, n1.M9_control_CircularBuffer);
    visit(m_pBuffer_Subnetwork1_C9_output_To_Subnetwork1_Dbl_to_Int_at_C9_output_input,
          n1.C9.output, n1.Dbl_to_Int_at_C9_output.input);
    visit(m_pBuffer_Subnetwork1_M9_output_To_J1_Input, n1.M9.output, J1.Input);
    // Fan-out port k feeds stage k, mirroring stage k's output to M9 input k above.
    visit(m_pBuffer_Subnetwork1_input_output_output_0__To_Subnetwork1_S0_m_dInput,
          QuillonConnection::BusPort(n1.input_output.output, 0), n1.S0.m_dInput);
    visit(m_pBuffer_Subnetwork1_input_output_output_1__To_Subnetwork1_S1_m_dInput,
          QuillonConnection::BusPort(n1.input_output.output, 1), n1.S1.m_dInput);
    visit(m_pBuffer_Subnetwork1_input_output_output_2__To_Subnetwork1_S2_m_dInput,
          QuillonConnection::BusPort(n1.input_output.output, 2), n1.S2.m_dInput);
    visit(m_pBuffer_Subnetwork1_input_output_output_3__To_Subnetwork1_S3_m_dInput,
          QuillonConnection::BusPort(n1.input_output.output, 3), n1.S3.m_dInput);
    visit(m_pBuffer_Subnetwork1_input_output_output_4__To_Subnetwork1_S4_m_dInput,
          QuillonConnection::BusPort(n1.input_output.output, 4), n1.S4.m_dInput);
    visit(m_pBuffer_Subnetwork1_input_output_output_5__To_Subnetwork1_S5_m_dInput,
          QuillonConnection::BusPort(n1.input_output.output, 5), n1.S5.m_dInput);
    visit(m_pBuffer_Subnetwork1_input_output_output_6__To_Subnetwork1_S6_m_dInput,
          QuillonConnection::BusPort(n1.input_output.output, 6), n1.S6.m_dInput);
    visit(m_pBuffer_Subnetwork1_input_output_output_7__To_Subnetwork1_S7_m_dInput,
          QuillonConnection::BusPort(n1.input_output.output, 7), n1.S7.m_dInput);
    visit(m_pBuffer_Subnetwork1_input_output_output_8__To_Subnetwork1_S8_m_dInput,
          QuillonConnection::BusPort(n1.input_output.output, 8), n1.S8.m_dInput);
    visit(m_pBuffer_Subnetwork1_input_output_output_9__To_Subnetwork1_S9_m_dInput,
          QuillonConnection::BusPort(n1.input_output.output, 9), n1.S9.m_dInput);
    visit(m_pBuffer_Subnetwork1_input_output_output_10__To_Subnetwork1_S10_m_dInput,
          QuillonConnection::BusPort(n1.input_output.output, 10), n1.S10.m_dInput);
    visit(m_pBuffer_Subnetwork1_input_output_output_11__To_Subnetwork1_S11_m_dInput,
          QuillonConnection::BusPort(n1.input_output.output, 11), n1.S11.m_dInput);
    visit(m_pBuffer_Subnetwork1_input_output_output_12__To_Subnetwork1_S12_m_dInput,
          QuillonConnection::BusPort(n1.input_output.output, 12), n1.S12.m_dInput);
    visit(m_pBuffer_Subnetwork1_input_output_output_13__To_Subnetwork1_S13_m_dInput,
          QuillonConnection::BusPort(n1.input_output.output, 13), n1.S13.m_dInput);
    visit(m_pBuffer_Subnetwork1_input_output_output_14__To_Subnetwork1_S14_m_dInput,
          QuillonConnection::BusPort(n1.input_output.output, 14), n1.S14.m_dInput);
    visit(m_pBuffer_Subnetwork1_input_output_output_15__To_Subnetwork1_S15_m_dInput,
          QuillonConnection::BusPort(n1.input_output.output, 15), n1.S15.m_dInput);
}

void Calvane::DeleteBuffers() {
    // Only the slot is needed; the producer and consumer ports are ignored when releasing.
    ForEachConnection([](auto*& slot, auto&&, auto&&) { QuillonConnection::Release(slot); });
}

bool Calvane::Initialize() {
    // Buffers left by an earlier Initialize are released before their slots are connected again.
    DeleteBuffers();
    bool connected = true;
    ForEachConnection([&connected](auto*& slot, auto&& producer, auto&& consumer) {
        // ConnectPorts comes first, so every connection is attempted even after one has failed.
        connected = QuillonConnection::ConnectPorts(slot, producer, consumer) && connected;
    });

    Subnetwork_Subnetwork1& n1 = Subnetwork1;
    bool ok = J1.Initialize();
    ok = B2.Initialize() && ok;
    for (int k = 0; k < ReceiverConstants::kStageCount; ++k) ok = n1.Stage(k)->Initialize() && ok;
    ok = n1.Dbl_to_Int_at_C9_output.Initialize() && ok;
    ok = n1.C9.Initialize() && ok;
    ok = n1.M9.Initialize() && ok;
    ok = n1.input_output.Initialize() && ok;
    // RunBlock checks this flag; it stays false when any block or connection failed.
    m_bInitialized = ok && connected;
    return ok && connected;
}

bool Calvane::RunBlock(double* wave, size_t count) {
    Subnetwork_Subnetwork1& n1 = Subnetwork1;
    // A negative stage index from the constant input makes the whole block fail without touching
    // the wave.
    const int eq = QuillonSelector::ConstantInput(n1);
    if (eq < 0 || !m_bInitialized) return false;
    // Only the selected stage filters here; in Run all sixteen advance, so the other stages keep
    // their earlier state.
    SDomainIIR& stage = *n1.Stage(eq);
    // An empty block succeeds without writing any port item.
    if (count == 0) return true;
    // Saved before the in-place filtering overwrites the wave.
    const double x_last = wave[count - 1];
    // A chunk at a time through the three blocks, so that what one block
    // writes is still in the cache when the next reads it.
    double e_last = 0.0;
    double j_last = 0.0;
    // Example: count = 2500 gives chunks of 1024, 1024 and 452 samples, each passing through the
    // stage, J1 and B2 in turn.
    for (size_t first = 0; first < count; first += kBlockChunk) {
        double* chunk = wave + first;
        const size_t c = std::min(kBlockChunk, count - first);
        stage.Filter(chunk, chunk, c);
        // Taken between blocks because the next block overwrites the chunk; after the loop these
        // hold the values from the last chunk.
        e_last = chunk[c - 1];
        J1.Generate(chunk, chunk, c);
        j_last = chunk[c - 1];
        B2.Filter(chunk, chunk, c);
    }

    // The items of the last firing, in the order Run writes them.
    input[0] = x_last;
    input_CirBuf[0] = x_last;
    // Every fan-out port gets the last input, because each stage reads its own port in Run.
    for (size_t k = 0; k < n1.input_output.output.GetSize(); ++k) {
        n1.input_output.output[k][0] = x_last;
    }
    // Only the selected stage's output item is updated; the other stages keep their old items.
    stage.m_dOutput[0][0] = e_last;
    // Runs the selector once on these items, so that its output items match the last firing.
    QuillonSelector::Run(n1);
    J1.Output[0] = j_last;
    // Filtering was in place, so the wave's last sample is B2's last output.
    output_CirBuf[0] = wave[count - 1];
    output[0] = wave[count - 1];
    return true;
}

// Blocks fire in data-flow order, because each reads the current item that the block before it has
// just written.
bool Calvane::Run() {
    Subnetwork_Subnetwork1& n1 = Subnetwork1;

    input_CirBuf[0] = input[0];
    bool ok = n1.input_output.Run();
    // Every stage filters every sample, whatever EQ is; only stage EQ
    // reaches the output.
    for (int k = 0; k < ReceiverConstants::kStageCount; ++k) ok = n1.Stage(k)->Run() && ok;
    // Every step is evaluated before the && so that one failing block does not skip the later
    // ones.
    ok = QuillonSelector::Run(n1) && ok;
    ok = J1.Run() && ok;
    ok = B2.Run() && ok;

    // Copies B2's result from the buffer into the outer port.
    output[0] = output_CirBuf[0];
    return ok;
}

bool Calvane::Finalize() {
    // Cleared first, so RunBlock refuses to run until the next successful Initialize.
    m_bInitialized = false;
    Subnetwork_Subnetwork1& n1 = Subnetwork1;
    bool ok = J1.Finalize();
    ok = B2.Finalize() && ok;
    for (int k = 0; k < ReceiverConstants::kStageCount; ++k) ok = n1.Stage(k)->Finalize() && ok;
    ok = n1.Dbl_to_Int_at_C9_output.Finalize() && ok;
    ok = n1.C9.Finalize() && ok;
    ok = n1.M9.Finalize() && ok;
    ok = n1.input_output.Finalize() && ok;
    // Buffers and array parameters are released only after every block has been finalized.
    DeleteBuffers();
    DeleteArrayParameters();
    return ok;
}
