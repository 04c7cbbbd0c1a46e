#pragma once

// The three IBIS-AMI entry points of one model library, with C linkage.  A
// model's exports file expands this once with its traits class for the build
// that CMake selects and the token of its model class (see
// models/CMakeLists.txt); no other file defines them.

#include <string_view>

#include "models/common/ami_entry.h"

#define QUILLON_AMI_STRING_(token) #token
#define QUILLON_AMI_STRING(token) QUILLON_AMI_STRING_(token)

// CLASS is expanded before it is spelt out, so a library that compiles the
// class under another name (<class>=<name>) checks that name.
#define QUILLON_AMI_EXPORTS(TRAITS, CLASS)                                               \
    static_assert(std::string_view(QUILLON_AMI_STRING(CLASS)) == TRAITS::kModelName,     \
                  "the library's class must carry its build's model name");              \
    extern "C" {                                                                         \
    long AMI_Init(double* /*impulse_matrix*/, long /*row_size*/, long /*aggressors*/,    \
                  double sample_interval, double bit_time, char* AMI_parameters_in,      \
                  char** /*AMI_parameters_out*/, void** AMI_memory_handle, char** msg) { \
        return QuillonAmi::Init<TRAITS>(sample_interval, bit_time, AMI_parameters_in,    \
                                        AMI_memory_handle, msg);                         \
    }                                                                                    \
    long AMI_GetWave(double* wave, long wave_size, double* clock_times,                  \
                     char** /*AMI_parameters_out*/, void* AMI_memory) {                  \
        return QuillonAmi::GetWave<TRAITS>(wave, wave_size, clock_times, AMI_memory);    \
    }                                                                                    \
    long AMI_Close(void* AMI_memory) { return QuillonAmi::Close<TRAITS>(AMI_memory); }   \
    }
