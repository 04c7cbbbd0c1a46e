#pragma once

#include <string>
#include <vector>

namespace quillon_host {

// The models take their bit rate and samples per bit from their own AMI
// parameters, not from the sample interval and bit time that AMI_Init passes
// them; a host whose stimulus timing disagrees with those parameters feeds
// the model a waveform at another rate than the one it filters for.  The host
// knows a model's parameters only from the string it hands over, so it reads
// the rate leaves from that string, as the models' own parser reads them.

// The rate leaves under the root of one parameter string, with the
// transmitters' defaults for the ones that are absent.  Receivers carry
// SampleRate (samples per second) instead of BitRate.
struct ModelRate {
    double bit_rate = 1e10;
    bool bit_rate_given = false;
    double sample_rate = 0.0;
    bool sample_rate_given = false;
    int samples_per_bit = 100;
    bool samples_per_bit_given = false;
};

// Reads "<root>.BitRate" and "<root>.SampleRate" (first value, integer or
// floating point) and "<root>.SamplesPerBit" (truncated to int, as a model
// reads it), where <root> is the name of the string's outermost group.  A
// leaf that is missing or of another kind, and every leaf of a string that
// does not parse, keeps its default.
ModelRate ReadModelRate(const std::string& parameters);

// One line of text (no line end) for each way the host's timing disagrees
// with the model's rate: 1/BitRate against the bit time (checked when BitRate
// is given, or with its default when SampleRate is not given), 1/SampleRate
// against the sample interval (when given) and SamplesPerBit against bit time
// / sample interval.  Empty when everything agrees.
std::vector<std::string> RateMismatches(const ModelRate& rate, double sample_interval_s,
                                        double bit_time_s);

}  // namespace quillon_host
