// The three IBIS-AMI entry points of one model library.  Each library
// compiles this file with its own "ami_model.h" on the include path, which
// names the library's traits class as QuillonAmiModel.

#include "ami_model.h"
#include "models/common/ami_entry.h"

extern "C" {

long AMI_Init(double* /*impulse_matrix*/, long /*row_size*/, long /*aggressors*/,
              double sample_interval, double bit_time, char* AMI_parameters_in,
              char** /*AMI_parameters_out*/, void** AMI_memory_handle, char** msg) {
    return QuillonAmi::Init<QuillonAmiModel>(sample_interval, bit_time, AMI_parameters_in,
                                             AMI_memory_handle, msg);
}

long AMI_GetWave(double* wave, long wave_size, double* clock_times, char** /*AMI_parameters_out*/,
                 void* AMI_memory) {
    return QuillonAmi::GetWave<QuillonAmiModel>(wave, wave_size, clock_times, AMI_memory);
}

long AMI_Close(void* AMI_memory) { return QuillonAmi::Close<QuillonAmiModel>(AMI_memory); }

}  // extern "C"
