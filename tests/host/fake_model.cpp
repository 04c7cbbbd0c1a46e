// A stand-in model library for the host tests, far simpler than a real model:
// every output sample is twice the input sample before it (gain 2 with one
// sample of delay, starting from 0), so a chain of two gives gain 4 with two
// samples of delay.  The parameter string is ignored except for these
// switches:
//   "(Fake (fail 1))"  AMI_Init returns 0 with a message (instance still made)
//   "(Fake (fail 2))"  AMI_Init succeeds with a message; every AMI_GetWave
//                      returns 0 and leaves the wave as it was
//   "(Fake (fail 3))"  AMI_Close returns 0
//   "(Fake (nan K))"   every output sample from sample K of the run on is NaN
//   "(Fake (talk 1))"  AMI_Init succeeds with a message of three sentences,
//                      spaced as the models space theirs
//   "(Fake (slow MS))" every AMI_GetWave call takes MS milliseconds more, so
//                      a run lasts long enough to be interrupted
// Counters of the calls let the tests see how often each entry point ran.

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <thread>

namespace {

struct FakeInstance {
    double previous = 0.0;
    bool fail_wave = false;
    bool fail_close = false;
    long nan_from = -1;  // first sample of the run that comes out NaN; -1 none
    long samples_done = 0;
    long slow_ms = 0;
    std::string message;
};

long g_live_instances = 0;
long g_get_wave_calls = 0;
long g_close_calls = 0;

}  // namespace

extern "C" {

long AMI_Init(double* /*impulse_matrix*/, long /*row_size*/, long /*aggressors*/,
              double /*sample_interval*/, double /*bit_time*/, char* AMI_parameters_in,
              char** /*AMI_parameters_out*/, void** AMI_memory_handle, char** msg) {
    auto* instance = new FakeInstance;
    ++g_live_instances;
    *AMI_memory_handle = instance;
    const char* parameters = AMI_parameters_in != nullptr ? AMI_parameters_in : "";
    long result = 1;
    if (std::strstr(parameters, "(fail 1)") != nullptr) {
        instance->message = "Fake was asked to fail in AMI_Init. ";
        result = 0;
    } else if (std::strstr(parameters, "(fail 2)") != nullptr) {
        instance->message = "Fake will fail every AMI_GetWave. ";
        instance->fail_wave = true;
    } else if (std::strstr(parameters, "(fail 3)") != nullptr) {
        instance->fail_close = true;
    }
    if (std::strstr(parameters, "(talk 1)") != nullptr) {
        instance->message =
            "Fake read its parameters.  It ignores them all. Version 1.2 is ready. ";
    }
    if (const char* nan = std::strstr(parameters, "(nan ")) {
        instance->nan_from = std::strtol(nan + 5, nullptr, 10);
    }
    if (const char* slow = std::strstr(parameters, "(slow ")) {
        instance->slow_ms = std::strtol(slow + 6, nullptr, 10);
    }
    if (!instance->message.empty()) {
        *msg = instance->message.data();
    }
    return result;
}

long AMI_GetWave(double* wave, long wave_size, double* clock_times, char** /*AMI_parameters_out*/,
                 void* AMI_memory) {
    ++g_get_wave_calls;
    auto* instance = static_cast<FakeInstance*>(AMI_memory);
    if (wave_size > 0) {
        clock_times[0] = -1.0;
    }
    if (instance->slow_ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(instance->slow_ms));
    }
    if (instance->fail_wave) {
        return 0;
    }
    for (long i = 0; i < wave_size; ++i) {
        const double in = wave[i];
        wave[i] = 2.0 * instance->previous;
        instance->previous = in;
        if (instance->nan_from >= 0 && instance->samples_done + i >= instance->nan_from) {
            wave[i] = std::numeric_limits<double>::quiet_NaN();
        }
    }
    instance->samples_done += wave_size;
    return 1;
}

long AMI_Close(void* AMI_memory) {
    ++g_close_calls;
    auto* instance = static_cast<FakeInstance*>(AMI_memory);
    const long result = instance->fail_close ? 0 : 1;
    delete instance;
    --g_live_instances;
    return result;
}

long FakeLiveInstances() { return g_live_instances; }
long FakeGetWaveCalls() { return g_get_wave_calls; }
long FakeCloseCalls() { return g_close_calls; }

}  // extern "C"
