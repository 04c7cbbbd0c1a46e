#pragma once

#include <memory>
#include <string>
#include <vector>

namespace quillon_host {

// The three IBIS-AMI entry points as a model library exports them (C linkage).
using AmiInitFunction = long (*)(double* impulse_matrix, long row_size, long aggressors,
                                 double sample_interval, double bit_time, char* AMI_parameters_in,
                                 char** AMI_parameters_out, void** AMI_memory_handle, char** msg);
using AmiGetWaveFunction = long (*)(double* wave, long wave_size, double* clock_times,
                                    char** AMI_parameters_out, void* AMI_memory);
using AmiCloseFunction = long (*)(void* AMI_memory);

// A loaded model library: on Linux dlopen()ed with RTLD_NOW | RTLD_LOCAL, so
// every symbol is bound at load time and none leaks into libraries loaded
// later; on Windows loaded with LoadLibraryEx by its full path.  Unloaded by
// the destructor.  Instances made from it must be closed first.
class AmiLibrary {
  public:
    // Loads `path` and resolves AMI_Init, AMI_GetWave and AMI_Close.  On
    // failure returns null and sets `error` to one line naming the library and
    // the cause (missing file, not loadable, which entry points are missing).
    // A relative path is taken relative to the current directory, not
    // searched for along the loader's library path.
    static std::unique_ptr<AmiLibrary> Load(const std::string& path, std::string& error);

    ~AmiLibrary();
    AmiLibrary(const AmiLibrary&) = delete;
    AmiLibrary& operator=(const AmiLibrary&) = delete;

    const std::string& path() const { return path_; }
    AmiInitFunction init_function() const { return init_; }
    AmiGetWaveFunction get_wave_function() const { return get_wave_; }
    AmiCloseFunction close_function() const { return close_; }

  private:
    AmiLibrary(std::string path, void* handle, AmiInitFunction init, AmiGetWaveFunction get_wave,
               AmiCloseFunction close);

    std::string path_;
    void* handle_;
    AmiInitFunction init_;
    AmiGetWaveFunction get_wave_;
    AmiCloseFunction close_;
};

// One model instance of a loaded library.  AMI_Init hands out an instance
// also when it fails, so whenever it produced a handle, AMI_Close is called
// exactly once: by Close() or else by the destructor.  The library must
// outlive the instance.
class AmiInstance {
  public:
    explicit AmiInstance(const AmiLibrary& library) : library_(library) {}
    ~AmiInstance();
    AmiInstance(const AmiInstance&) = delete;
    AmiInstance& operator=(const AmiInstance&) = delete;

    // Calls AMI_Init once with a one-sample unit impulse as the channel (the
    // time-domain models ignore it) and returns its result.  The message the
    // model hands out is copied into message() before anything else runs; it
    // is empty when the model set none.  A second call returns 0 and calls
    // nothing.
    long Init(const std::string& parameters, double sample_interval_s, double bit_time_s);

    // Sizes the clock-time list for blocks of up to `max_wave_size` samples,
    // so GetWave allocates nothing for such blocks.
    void ReserveBlock(long max_wave_size);

    // Calls AMI_GetWave on `wave_size` samples in place, with a clock-time
    // list of wave_size + 1 entries, and returns its result.  Returns 0
    // without calling the model when AMI_Init did not succeed, after Close(),
    // or for a negative size: a failed instance may lack the storage its
    // network runs on.
    long GetWave(double* wave, long wave_size);

    // Calls AMI_Close if AMI_Init produced a handle and it is not yet closed,
    // and returns its result; later calls return the same result again.
    // Without a handle there is nothing to release and the result is 1.
    long Close();

    const std::string& message() const { return message_; }
    bool initialised() const { return init_result_ == 1; }

  private:
    const AmiLibrary& library_;
    void* handle_ = nullptr;
    bool init_called_ = false;
    long init_result_ = 0;
    bool closed_ = false;
    long close_result_ = 1;
    std::string message_;
    std::vector<double> clock_times_;
};

}  // namespace quillon_host
