// libFuzzer target of one model library: the build links this driver with
// the library's own sources (fuzz/CMakeLists.txt makes one fuzz_<library>
// per library), so it calls the library's AMI_Init, AMI_GetWave and
// AMI_Close directly.  How an input becomes a parameter string, the two
// timing arguments, the block sizes and the samples, and what is checked,
// is described in ami_drive.h.

#include <cstddef>
#include <cstdint>

#include "fuzz/ami_drive.h"

extern "C" {
long AMI_Init(double* impulse_matrix, long row_size, long aggressors, double sample_interval,
              double bit_time, char* AMI_parameters_in, char** AMI_parameters_out,
              void** AMI_memory_handle, char** msg);
long AMI_GetWave(double* wave, long wave_size, double* clock_times, char** AMI_parameters_out,
                 void* AMI_memory);
long AMI_Close(void* AMI_memory);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const quillon_fuzz::AmiEntryPoints kAmi = {AMI_Init, AMI_GetWave, AMI_Close};
    quillon_fuzz::Drive(kAmi, data, size);
    return 0;
}
