#pragma once

#include <string>
#include <utility>
#include <vector>

// The object behind the IBIS-AMI memory handle.
//
// sMessage is the instance's text; it only grows.  The text handed to the
// simulator through AMI_Init's msg argument is sInitMessage, a frozen copy
// of sMessage as AMI_Init left it: later sentences (from AMI_GetWave and
// AMI_Close) are appended to sMessage only, so the simulator's pointer stays
// valid and unchanged until AMI_Close even when sMessage reallocates.
template <class Model>
struct AMIContainer {
    // The arguments construct the model (its build's constants).
    template <class... Args>
    explicit AMIContainer(Args&&... args) : cQuillonModel(std::forward<Args>(args)...) {}

    Model cQuillonModel;
    std::string sMessage;
    // The clock-time record: the models recover no clock times, so it holds
    // the end marker alone, whatever the size of the block.  Sized here, so
    // that AMI_GetWave allocates nothing however large its block.
    std::vector<double> vClockTimes = std::vector<double>(1, -1.0);
    int iSamplesPerBit = 0;

    std::string sInitMessage;
    bool bReady = false;  // AMI_Init's Setup and Initialize both succeeded
    // AMI_GetWave may take the model's block-wise path (false when the
    // instance was set up at the per-sample level, see blocks/fir_kernel.h).
    bool bBlockPath = true;
};
