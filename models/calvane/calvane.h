#pragma once

#include <cstddef>

#include "blocks/bessel_lpf.h"
#include "blocks/jitter_generator.h"
#include "blocks/sdomain_iir.h"
#include "kernel/circular_buffer.h"
#include "kernel/const_untimed.h"
#include "kernel/dfmodel.h"
#include "kernel/fork.h"
#include "kernel/mux.h"
#include "kernel/type_converter.h"
#include "models/calvane/calvane_build.h"
#include "models/common/selector.h"

// The receiver: a continuous-time linear equaliser of sixteen s-domain
// stages, all fed by one fork and all run on every sample, of which the
// multiplexer passes stage EQ; then the jitter block J1, which here adds no
// jitter and only delays the waveform by its Latency, and the fourth-order
// Bessel output filter B2.  The build gives the model name, the stage table
// and the Latency rule (Calvane, Wexmoor and Lindquay are this one class;
// each library compiles it under its own model's name, see
// models/CMakeLists.txt).
//
// Members are named after the labels of the block schematic; a connection is
// a single-item array named after its producer and consumer ports.  Run
// fires every block after its producer, so the schedule adds no delay of its
// own and no block reads an item that was not written in the same call.
class Calvane : public QuillonModelBuilder::DFModel {
  public:
    using DoubleToInt = QuillonSelector::DoubleToInt;
    using Port = QuillonModelBuilder::CircularBuffer<double>;

    // The sixteen equaliser stages and their selector.
    class Subnetwork_Subnetwork1 {
      public:
        explicit Subnetwork_Subnetwork1(const ReceiverBuild& build) : m_Build(build) {}
        // Loads every stage with its row of the build's table, then sets up
        // the selector for CTLE_setting and the fork.  The stages are only
        // designed by their Initialize.
        bool Setup();

        QuillonModelBuilder::SDomainIIR S0, S1, S2, S3, S4, S5, S6, S7, S8, S9, S10, S11, S12, S13,
            S14, S15;
        DoubleToInt Dbl_to_Int_at_C9_output;
        QuillonModelBuilder::ConstUnTimed<double> C9;
        QuillonModelBuilder::Mux<Port> M9;
        QuillonModelBuilder::CircularBuffer<int> M9_control_CircularBuffer;
        QuillonModelBuilder::Fork<Port> input_output;
        double SampleRate = 1e12;
        int CTLE_setting = 10;  // the model's Setup overwrites it with EQ

        QuillonModelBuilder::SDomainIIR* Stage(int k);

        const ReceiverBuild& m_Build;
    };

    explicit Calvane(const ReceiverBuild& build);
    ~Calvane() override;
    Calvane(const Calvane&) = delete;
    Calvane& operator=(const Calvane&) = delete;

    bool Setup() override;
    bool Initialize() override;
    bool Run() override;
    bool Finalize() override;
    bool RunEquations();
    void DeleteBuffers();

    // The block-wise path of AMI_GetWave: `count` samples of `wave` in place,
    // exactly as `count` firings of Run would give them, running only stage
    // EQ: the multiplexer never passes another (EQ is fixed per instance),
    // so no output sees them.  A cache-sized chunk at a time goes through
    // stage EQ, J1 and B2 in turn (the network has no feedback); afterwards
    // the items on that path hold what the same number of Run firings would
    // leave.  Returns false, having run nothing, when the selector's input is
    // not fixed and valid or Initialize has not succeeded; the caller then
    // fires Run per sample.
    bool RunBlock(double* wave, size_t count);
    // The model holds no array parameters; kept for the shape of the life
    // cycle (called first in Setup, last in Finalize and the destructor).
    void DeleteArrayParameters() {}

    Port input;
    Port output;
    bool m_bInitialized = false;  // the last Initialize succeeded
    double SampleRate = 1e12;     // samples per second
    int EQ = 0;                   // stage passed to the output, 0 to 15
    int SamplesPerBit = 100;
    char* Corner = nullptr;  // owned, from new[]
    Subnetwork_Subnetwork1 Subnetwork1;
    QuillonModelBuilder::JitterGenerator J1;
    QuillonModelBuilder::BesselLPF B2;
    double* m_pBuffer_input_To_Subnetwork1_input_output_input = nullptr;
    Port input_CirBuf;
    double* m_pBuffer_B2_Output_To_output = nullptr;
    Port output_CirBuf;
    double* m_pBuffer_J1_Output_To_B2_Input = nullptr;
    double* m_pBuffer_Subnetwork1_S0_m_dOutput_0__To_Subnetwork1_M9_input_0_ = nullptr;
    double* m_pBuffer_Subnetwork1_S1_m_dOutput_0__To_Subnetwork1_M9_input_1_ = nullptr;
    double* m_pBuffer_Subnetwork1_S2_m_dOutput_0__To_Subnetwork1_M9_input_2_ = nullptr;
    double* m_pBuffer_Subnetwork1_S3_m_dOutput_0__To_Subnetwork1_M9_input_3_ = nullptr;
    double* m_pBuffer_Subnetwork1_S4_m_dOutput_0__To_Subnetwork1_M9_input_4_ = nullptr;
    double* m_pBuffer_Subnetwork1_S5_m_dOutput_0__To_Subnetwork1_M9_input_5_ = nullptr;
    double* m_pBuffer_Subnetwork1_S6_m_dOutput_0__To_Subnetwork1_M9_input_6_ = nullptr;
    double* m_pBuffer_Subnetwork1_S7_m_dOutput_0__To_Subnetwork1_M9_input_7_ = nullptr;
    double* m_pBuffer_Subnetwork1_S8_m_dOutput_0__To_Subnetwork1_M9_input_8_ = nullptr;
    double* m_pBuffer_Subnetwork1_S9_m_dOutput_0__To_Subnetwork1_M9_input_9_ = nullptr;
    double* m_pBuffer_Subnetwork1_S10_m_dOutput_0__To_Subnetwork1_M9_input_10_ = nullptr;
    double* m_pBuffer_Subnetwork1_S11_m_dOutput_0__To_Subnetwork1_M9_input_11_ = nullptr;
    double* m_pBuffer_Subnetwork1_S12_m_dOutput_0__To_Subnetwork1_M9_input_12_ = nullptr;
    double* m_pBuffer_Subnetwork1_S13_m_dOutput_0__To_Subnetwork1_M9_input_13_ = nullptr;
    double* m_pBuffer_Subnetwork1_S14_m_dOutput_0__To_Subnetwork1_M9_input_14_ = nullptr;
    double* m_pBuffer_Subnetwork1_S15_m_dOutput_0__To_Subnetwork1_M9_input_15_ = nullptr;
    int*
        m_pBuffer_Subnetwork1_Dbl_to_Int_at_C9_output_output_To_Subnetwork1_M9_control_CircularBuffer =
            nullptr;
    double* m_pBuffer_Subnetwork1_C9_output_To_Subnetwork1_Dbl_to_Int_at_C9_output_input = nullptr;
    double* m_pBuffer_Subnetwork1_M9_output_To_J1_Input = nullptr;
    double* m_pBuffer_Subnetwork1_input_output_output_0__To_Subnetwork1_S0_m_dInput = nullptr;
    double* m_pBuffer_Subnetwork1_input_output_output_1__To_Subnetwork1_S1_m_dInput = nullptr;
    double* m_pBuffer_Subnetwork1_input_output_output_2__To_Subnetwork1_S2_m_dInput = nullptr;
    double* m_pBuffer_Subnetwork1_input_output_output_3__To_Subnetwork1_S3_m_dInput = nullptr;
    double* m_pBuffer_Subnetwork1_input_output_output_4__To_Subnetwork1_S4_m_dInput = nullptr;
    double* m_pBuffer_Subnetwork1_input_output_output_5__To_Subnetwork1_S5_m_dInput = nullptr;
    double* m_pBuffer_Subnetwork1_input_output_output_6__To_Subnetwork1_S6_m_dInput = nullptr;
    double* m_pBuffer_Subnetwork1_input_output_output_7__To_Subnetwork1_S7_m_dInput = nullptr;
    double* m_pBuffer_Subnetwork1_input_output_output_8__To_Subnetwork1_S8_m_dInput = nullptr;
    double* m_pBuffer_Subnetwork1_input_output_output_9__To_Subnetwork1_S9_m_dInput = nullptr;
    double* m_pBuffer_Subnetwork1_input_output_output_10__To_Subnetwork1_S10_m_dInput = nullptr;
    double* m_pBuffer_Subnetwork1_input_output_output_11__To_Subnetwork1_S11_m_dInput = nullptr;
    double* m_pBuffer_Subnetwork1_input_output_output_12__To_Subnetwork1_S12_m_dInput = nullptr;
    double* m_pBuffer_Subnetwork1_input_output_output_13__To_Subnetwork1_S13_m_dInput = nullptr;
    double* m_pBuffer_Subnetwork1_input_output_output_14__To_Subnetwork1_S14_m_dInput = nullptr;
    double* m_pBuffer_Subnetwork1_input_output_output_15__To_Subnetwork1_S15_m_dInput = nullptr;
    double SampleInterval = 0.0;  // seconds, 1 / SampleRate

  private:
    const ReceiverBuild& m_Build;

    // Calls visit(pointer, producer port, consumer port) once per
    // connection, in the order of the connection list (also the declaration
    // order of the pointers).
    template <class Visitor>
    void ForEachConnection(Visitor&& visit);
};
