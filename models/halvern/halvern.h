#pragma once

#include <cstddef>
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
#include "models/halvern/halvern_build.h"

// The full transmitter: a swing and limiter stage (four tanh branches picked
// by VOD), a pre-emphasis stage (sixteen three-tap FFEs picked by the
// pre-emphasis setting, then jitter) and a Bessel output filter.
//
// Members are named after the labels of the block schematic; a connection is
// a single-item array named after its producer and consumer ports.  Run fires
// the blocks in a fixed order in which the swing multiplexer and the FFE
// stages fire before their producers, which adds two samples of delay in
// front of the stages.
class Halvern : public QuillonModelBuilder::DFModel {
  public:
    using DoubleToInt = QuillonSelector::DoubleToInt;
    using Port = QuillonModelBuilder::CircularBuffer<double>;

    // Swing and limiter stage.
    class Subnetwork_Subnetwork1 {
      public:
        explicit Subnetwork_Subnetwork1(const HalvernBuild& build);
        bool Setup();
        bool RunEquations();
        // Stores the four scale/amplitude pairs NL1_ARG/NL1_GAIN .. NL4_ARG/NL4_GAIN.
        void LoadSwingSet(const HalvernConstants::SwingPair* pairs);

        const HalvernBuild& m_Build;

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
        int VOD = 0;
        int EN_LIMIT = 0;
        int SamplesPerBit = 100;
        double SampleRate = 1e12;
        double SampleInterval = 0.0;
    };

    // Pre-emphasis and jitter stage.  Its B2 is the third FFE stage; the
    // model's own B2 is the output filter.
    class Subnetwork_Subnetwork2 {
      public:
        explicit Subnetwork_Subnetwork2(const HalvernBuild& build) : m_Build(build) {}
        bool Setup();
        bool RunEquations();

        QuillonModelBuilder::BlindFFE B0, B1, B2, B3, B4, B5, B6, B7, B8, B9, B10, B11, B12, B13,
            B14, B15;
        DoubleToInt Dbl_to_Int_at_C9_output;
        QuillonModelBuilder::ConstUnTimed<double> C9;
        QuillonModelBuilder::Mux<Port> M9;
        QuillonModelBuilder::CircularBuffer<int> M9_control_CircularBuffer;
        QuillonModelBuilder::Fork<Port> input_output;
        QuillonModelBuilder::JitterGenerator J2;
        int SamplesPerBit = 100;
        int PreEmphasis_setting = 0;
        int PreEmphasis_width = 0;
        // Copies of the model's enables, written by the model's Setup before
        // either subnetwork is set up; read only by Setup, and only by a build
        // whose stage taps are formed from the enables.
        int EN_PRE = 0;
        int EN_DE = 0;
        int EN_LIMIT = 0;
        double PE_width = 0.0;

        QuillonModelBuilder::BlindFFE* Stage(int k);

        const HalvernBuild& m_Build;
    };

    explicit Halvern(const HalvernBuild& build);
    ~Halvern() override;
    Halvern(const Halvern&) = delete;
    Halvern& operator=(const Halvern&) = delete;

    bool Setup() override;
    bool Initialize() override;
    bool Run() override;
    bool Finalize() override;
    bool RunEquations();
    void DeleteBuffers();

    // The block-wise path of AMI_GetWave: `count` samples of `wave` in place,
    // exactly as `count` firings of Run would give them, running only the
    // swing branch and the FFE stage that the selectors pass
    // (models/common/transmitter_block.h).  Returns false, having run
    // nothing, when a selector's input is not fixed and valid or Initialize
    // has not succeeded; the caller then fires Run per sample.
    bool RunBlock(double* wave, size_t count);

    Port dp1;
    Port dp2;
    bool m_bInitialized = false;         // the last Initialize succeeded
    std::vector<double> m_BlockScratch;  // the block-wise path's, sized by Initialize
    int PRE = 0;
    int DE = 0;
    int VOD = 0;
    int EN_LIMIT = 0;
    int EN_DE = 0;
    int EN_PRE = 0;
    char* Corner = nullptr;  // owned, from new[]
    double BitRate = 1e10;
    int SamplesPerBit = 100;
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
    double* m_pBuffer_Subnetwork2_input_output_output_1__To_Subnetwork2_B1_input = nullptr;
    double* m_pBuffer_Subnetwork2_B1_output_To_Subnetwork2_M9_input_1_ = nullptr;
    double* m_pBuffer_Subnetwork2_input_output_output_2__To_Subnetwork2_B2_input = nullptr;
    double* m_pBuffer_Subnetwork2_B2_output_To_Subnetwork2_M9_input_2_ = nullptr;
    double* m_pBuffer_Subnetwork2_input_output_output_3__To_Subnetwork2_B3_input = nullptr;
    double* m_pBuffer_Subnetwork2_B3_output_To_Subnetwork2_M9_input_3_ = nullptr;
    double* m_pBuffer_Subnetwork2_input_output_output_4__To_Subnetwork2_B4_input = nullptr;
    double* m_pBuffer_Subnetwork2_B4_output_To_Subnetwork2_M9_input_4_ = nullptr;
    double* m_pBuffer_Subnetwork2_input_output_output_5__To_Subnetwork2_B5_input = nullptr;
    double* m_pBuffer_Subnetwork2_B5_output_To_Subnetwork2_M9_input_5_ = nullptr;
    double* m_pBuffer_Subnetwork2_input_output_output_6__To_Subnetwork2_B6_input = nullptr;
    double* m_pBuffer_Subnetwork2_B6_output_To_Subnetwork2_M9_input_6_ = nullptr;
    double* m_pBuffer_Subnetwork2_input_output_output_7__To_Subnetwork2_B7_input = nullptr;
    double* m_pBuffer_Subnetwork2_B7_output_To_Subnetwork2_M9_input_7_ = nullptr;
    double* m_pBuffer_Subnetwork2_input_output_output_8__To_Subnetwork2_B8_input = nullptr;
    double* m_pBuffer_Subnetwork2_B8_output_To_Subnetwork2_M9_input_8_ = nullptr;
    double* m_pBuffer_Subnetwork2_input_output_output_9__To_Subnetwork2_B9_input = nullptr;
    double* m_pBuffer_Subnetwork2_B9_output_To_Subnetwork2_M9_input_9_ = nullptr;
    double* m_pBuffer_Subnetwork2_input_output_output_10__To_Subnetwork2_B10_input = nullptr;
    double* m_pBuffer_Subnetwork2_B10_output_To_Subnetwork2_M9_input_10_ = nullptr;
    double* m_pBuffer_Subnetwork2_input_output_output_11__To_Subnetwork2_B11_input = nullptr;
    double* m_pBuffer_Subnetwork2_B11_output_To_Subnetwork2_M9_input_11_ = nullptr;
    double* m_pBuffer_Subnetwork2_input_output_output_12__To_Subnetwork2_B12_input = nullptr;
    double* m_pBuffer_Subnetwork2_B12_output_To_Subnetwork2_M9_input_12_ = nullptr;
    double* m_pBuffer_Subnetwork2_input_output_output_13__To_Subnetwork2_B13_input = nullptr;
    double* m_pBuffer_Subnetwork2_B13_output_To_Subnetwork2_M9_input_13_ = nullptr;
    double* m_pBuffer_Subnetwork2_input_output_output_14__To_Subnetwork2_B14_input = nullptr;
    double* m_pBuffer_Subnetwork2_B14_output_To_Subnetwork2_M9_input_14_ = nullptr;
    double* m_pBuffer_Subnetwork2_input_output_output_15__To_Subnetwork2_B15_input = nullptr;
    double* m_pBuffer_Subnetwork2_B15_output_To_Subnetwork2_M9_input_15_ = nullptr;
    int*
        m_pBuffer_Subnetwork1_Dbl_to_Int_at_C9_output_output_To_Subnetwork1_M9_control_CircularBuffer =
            nullptr;
    double* m_pBuffer_Subnetwork1_C9_output_To_Subnetwork1_Dbl_to_Int_at_C9_output_input = nullptr;
    double* m_pBuffer_Subnetwork1_M9_output_To_Subnetwork2_input_output_input = nullptr;
    double* m_pBuffer_Subnetwork2_J2_Output_To_B2_Input = nullptr;
    int*
        m_pBuffer_Subnetwork2_Dbl_to_Int_at_C9_output_output_To_Subnetwork2_M9_control_CircularBuffer =
            nullptr;
    double* m_pBuffer_Subnetwork2_C9_output_To_Subnetwork2_Dbl_to_Int_at_C9_output_input = nullptr;
    double* m_pBuffer_Subnetwork2_M9_output_To_Subnetwork2_J2_Input = nullptr;
    double SampleRate = 0.0;
    double Band_width = 0.0;

  private:
    const HalvernBuild& m_Build;

    // Calls visit(pointer, producer port, consumer port) once per connection.
    template <class Visitor>
    void ForEachConnection(Visitor&& visit);
};
