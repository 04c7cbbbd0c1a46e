#pragma once

#include <cstddef>
#include <cstdio>
#include <vector>

#include "blocks/bessel_lpf.h"
#include "blocks/blind_ffe.h"
#include "blocks/jitter_generator.h"
#include "kernel/circular_buffer.h"
#include "kernel/const_untimed.h"
#include "kernel/dfmodel.h"
#include "kernel/fork.h"
#include "kernel/gain.h"
#include "kernel/mux.h"
#include "kernel/trig.h"
#include "kernel/type_converter.h"
#include "models/common/selector.h"
#include "models/ostrel/ostrel_build.h"

// Writes one trace line (its text ends in the newline) on standard output
// when the build is traced.  One call of the C library's output per line, so
// that the lines of instances running at the same time interleave only as
// whole lines.
inline void BasicTransmitterTrace(const BasicTransmitterBuild& build, const char* line) {
    if (build.traced) std::fputs(line, stdout);
}

// The basic transmitter (Ostrel, and Pemdry under its own name and
// constants): a swing stage (four tanh branches picked by VOD), a fixed
// three-tap pre-emphasis filter B0 whose taps lie PE_width samples apart, a
// jitter stage and a Bessel output filter.  Each library compiles the class
// under its own model's name (models/CMakeLists.txt): Pemdry_x64 holds
// Pemdry::Setup().
//
// Members are named after the labels of the block schematic; a connection is
// a single-item array named after its producer and consumer ports.  Run fires
// the swing multiplexer before its branches and B0 before the fork that feeds
// it, so each reads what its producer wrote in the previous call: two samples
// of delay in front of B0.  In a build without that fork, B0 fires before the
// swing multiplexer that feeds it directly, and the delay is the same.
class Ostrel : public QuillonModelBuilder::DFModel {
  public:
    using DoubleToInt = QuillonSelector::DoubleToInt;
    using Port = QuillonModelBuilder::CircularBuffer<double>;

    // Swing stage.
    class Subnetwork_Subnetwork1 {
      public:
        explicit Subnetwork_Subnetwork1(const BasicTransmitterBuild& build);
        bool RunEquations();
        bool Setup();

        const BasicTransmitterBuild& m_Build;

        DoubleToInt Dbl_to_Int_at_C9_output;
        QuillonModelBuilder::ConstUnTimed<double> C9;
        QuillonModelBuilder::Mux<Port> M9;
        QuillonModelBuilder::CircularBuffer<int> M9_control_CircularBuffer;
        QuillonModelBuilder::Fork<Port> dp1_output;
        QuillonModelBuilder::Gain<double> GI0, GF0;
        QuillonModelBuilder::TrigTanh T0;
        double NL1_ARG, NL1_GAIN;
        QuillonModelBuilder::Gain<double> GI1, GF1;
        QuillonModelBuilder::TrigTanh T1;
        double NL2_ARG, NL2_GAIN;
        QuillonModelBuilder::Gain<double> GI2, GF2;
        QuillonModelBuilder::TrigTanh T2;
        double NL3_ARG, NL3_GAIN;
        QuillonModelBuilder::Gain<double> GI3, GF3;
        QuillonModelBuilder::TrigTanh T3;
        double NL4_ARG, NL4_GAIN;
        int VOD;
        int SamplesPerBit;  // read only by RunEquations
        double SampleRate;  // read only by RunEquations
        double SampleInterval = 0.0;
    };

    // Pre-emphasis and jitter stage.
    class Subnetwork_Subnetwork2 {
      public:
        explicit Subnetwork_Subnetwork2(const BasicTransmitterBuild& build);
        bool RunEquations();
        bool Setup();

        QuillonModelBuilder::BlindFFE B0;
        DoubleToInt Dbl_to_Int_at_C9_output;
        QuillonModelBuilder::ConstUnTimed<double> C9;
        QuillonModelBuilder::Mux<Port> M9;
        QuillonModelBuilder::CircularBuffer<int> M9_control_CircularBuffer;
        QuillonModelBuilder::Fork<Port> input_output;
        QuillonModelBuilder::JitterGenerator J2;
        int SamplesPerBit;        // the model never changes it
        int PreEmphasis_setting;  // always 0: M9 has one input
        int PreEmphasis_width;    // always 0
        double PE_width = 0.0;    // tap spacing of B0 in samples

        const BasicTransmitterBuild& m_Build;

      private:
        bool SetupB0();
    };

    explicit Ostrel(const BasicTransmitterBuild& build);
    ~Ostrel() override;
    Ostrel(const Ostrel&) = delete;
    Ostrel& operator=(const Ostrel&) = delete;

    bool Setup() override;
    bool Initialize() override;
    bool Run() override;
    bool Finalize() override;
    bool RunEquations();
    void DeleteBuffers();

    // The block-wise path of AMI_GetWave: `count` samples of `wave` in place,
    // exactly as `count` firings of Run would give them (a traced build
    // writes its line per firing first), running only the swing branch that
    // the selector passes (models/common/transmitter_block.h).  Returns
    // false, having run nothing, when a selector's input is not fixed and
    // valid or Initialize has not succeeded; the caller then fires Run per
    // sample.
    bool RunBlock(double* wave, size_t count);

    Port dp1;
    Port dp2;
    bool m_bInitialized = false;         // the last Initialize succeeded
    std::vector<double> m_BlockScratch;  // the block-wise path's, sized by Initialize
    int VOD;
    char* Corner = nullptr;  // owned, from new[]
    double BitRate;
    int SamplesPerBit;
    Subnetwork_Subnetwork2 Subnetwork2;
    Subnetwork_Subnetwork1 Subnetwork1;
    QuillonModelBuilder::BesselLPF B2;
    double* m_pBuffer_dp1_To_Subnetwork1_dp1_output_input = nullptr;
    Port dp1_CirBuf;
    double* m_pBuffer_B2_Output_To_dp2 = nullptr;
    Port dp2_CirBuf;
    double* m_pBuffer_Subnetwork1_dp1_output_output_0__To_Subnetwork1_GI0_input = nullptr;
    double* m_pBuffer_Subnetwork1_GI0_output_To_Subnetwork1_T0_m_dInput = nullptr;
    double* m_pBuffer_Subnetwork1_T0_m_dOutput_To_Subnetwork1_GF0_input = nullptr;
    double* m_pBuffer_Subnetwork1_GF0_output_To_Subnetwork1_M9_input_0_ = nullptr;
    double* m_pBuffer_Subnetwork1_dp1_output_output_1__To_Subnetwork1_GI1_input = nullptr;
    double* m_pBuffer_Subnetwork1_GI1_output_To_Subnetwork1_T1_m_dInput = nullptr;
    double* m_pBuffer_Subnetwork1_T1_m_dOutput_To_Subnetwork1_GF1_input = nullptr;
    double* m_pBuffer_Subnetwork1_GF1_output_To_Subnetwork1_M9_input_1_ = nullptr;
    double* m_pBuffer_Subnetwork1_dp1_output_output_2__To_Subnetwork1_GI2_input = nullptr;
    double* m_pBuffer_Subnetwork1_GI2_output_To_Subnetwork1_T2_m_dInput = nullptr;
    double* m_pBuffer_Subnetwork1_T2_m_dOutput_To_Subnetwork1_GF2_input = nullptr;
    double* m_pBuffer_Subnetwork1_GF2_output_To_Subnetwork1_M9_input_2_ = nullptr;
    double* m_pBuffer_Subnetwork1_dp1_output_output_3__To_Subnetwork1_GI3_input = nullptr;
    double* m_pBuffer_Subnetwork1_GI3_output_To_Subnetwork1_T3_m_dInput = nullptr;
    double* m_pBuffer_Subnetwork1_T3_m_dOutput_To_Subnetwork1_GF3_input = nullptr;
    double* m_pBuffer_Subnetwork1_GF3_output_To_Subnetwork1_M9_input_3_ = nullptr;
    double* m_pBuffer_Subnetwork2_input_output_output_0__To_Subnetwork2_B0_input = nullptr;
    double* m_pBuffer_Subnetwork2_B0_output_To_Subnetwork2_M9_input_0_ = nullptr;
    int*
        m_pBuffer_Subnetwork1_Dbl_to_Int_at_C9_output_output_To_Subnetwork1_M9_control_CircularBuffer =
            nullptr;
    double* m_pBuffer_Subnetwork1_C9_output_To_Subnetwork1_Dbl_to_Int_at_C9_output_input = nullptr;
    double* m_pBuffer_Subnetwork1_M9_output_To_Subnetwork2_input_output_input = nullptr;
    // Stands in place of the two fork connections in a build without the fork.
    double* m_pBuffer_Subnetwork1_M9_output_To_Subnetwork2_B0_input = nullptr;
    double* m_pBuffer_Subnetwork2_J2_Output_To_B2_Input = nullptr;
    int*
        m_pBuffer_Subnetwork2_Dbl_to_Int_at_C9_output_output_To_Subnetwork2_M9_control_CircularBuffer =
            nullptr;
    double* m_pBuffer_Subnetwork2_C9_output_To_Subnetwork2_Dbl_to_Int_at_C9_output_input = nullptr;
    double* m_pBuffer_Subnetwork2_M9_output_To_Subnetwork2_J2_Input = nullptr;
    double SampleRate = 0.0;
    double Band_width = 0.0;

  private:
    const BasicTransmitterBuild& m_Build;

    // Subnetwork2.input_output when it is part of the build's network, else
    // null (the block lists skip it).
    QuillonModelBuilder::DFModel* PreEmphasisFork();

    // Calls visit(pointer, producer port, consumer port) once per connection
    // of the build's network.
    template <class Visitor>
    void ForEachConnection(Visitor&& visit);
};
