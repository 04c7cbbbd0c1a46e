#pragma once

// A model library under test, loaded as a channel simulator loads it, with
// the raw entry points at hand (the tests look at pointers the library hands
// out, which the host's AmiInstance copies away).

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "host/ami_library.h"

namespace quillon_test {

struct Instance {
    void* handle = nullptr;
    long init_result = -1;
    char* msg = nullptr;
};

class ModelLibrary {
  public:
    // Fails the current test (and returns a library that is not loaded) when
    // `path` cannot be loaded.
    explicit ModelLibrary(const std::string& path) {
        std::string error;
        library_ = quillon_host::AmiLibrary::Load(path, error);
        EXPECT_NE(library_, nullptr) << error;
    }
    bool loaded() const { return library_ != nullptr; }
    const quillon_host::AmiLibrary& library() const { return *library_; }

    Instance Open(const std::string& parameters, double sample_interval = 1e-12,
                  double bit_time = 1e-10) const {
        Instance i;
        std::vector<char> text(parameters.begin(), parameters.end());
        text.push_back('\0');
        double impulse[1] = {1.0};
        i.init_result = library_->init_function()(impulse, 1, 0, sample_interval, bit_time,
                                                  text.data(), nullptr, &i.handle, &i.msg);
        return i;
    }

    long GetWave(Instance& i, double* wave, long size, double* clock_times) const {
        return library_->get_wave_function()(wave, size, clock_times, nullptr, i.handle);
    }

    long Close(Instance& i) const { return library_->close_function()(i.handle); }

    // Runs `wave` through a fresh instance in blocks of `block` samples; every
    // call must succeed.
    std::vector<double> RunThrough(const std::string& parameters, std::vector<double> wave,
                                   size_t block, double sample_interval = 1e-12,
                                   double bit_time = 1e-10) const {
        Instance i = Open(parameters, sample_interval, bit_time);
        EXPECT_EQ(i.init_result, 1) << (i.msg ? i.msg : "");
        std::vector<double> clock(block + 1);
        for (size_t start = 0; start < wave.size(); start += block) {
            const size_t n = std::min(block, wave.size() - start);
            EXPECT_EQ(GetWave(i, wave.data() + start, static_cast<long>(n), clock.data()), 1);
        }
        EXPECT_EQ(Close(i), 1);
        return wave;
    }

  private:
    std::unique_ptr<quillon_host::AmiLibrary> library_;
};

// The sentence AMI_Init adds for a parameter it cannot read.
inline std::string UnreadableSentence(const std::string& model, const std::string& parameter) {
    return "The IBIS-AMI model, " + model + ", is unable to initialize the parameter " +
           parameter + " from the AMI_Init arguments.  The model will use the default setting. ";
}

// NRZ PRBS7 (x^7 + x^6 + 1) of +-amplitude, samples_per_bit samples a bit.
inline std::vector<double> Prbs7Wave(size_t samples, int samples_per_bit, double amplitude) {
    std::vector<double> w(samples);
    unsigned state = 0x7f;
    int bit = 1;
    for (size_t n = 0; n < samples; ++n) {
        if (n % static_cast<size_t>(samples_per_bit) == 0) {
            const unsigned b = ((state >> 6) ^ (state >> 5)) & 1u;
            state = ((state << 1) | b) & 0x7f;
            bit = static_cast<int>(b);
        }
        w[n] = bit ? amplitude : -amplitude;
    }
    return w;
}

}  // namespace quillon_test
