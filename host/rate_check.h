#pragma once

#include <string>
#include <vector>

#include "host/model_table.h"
#include "host/unread_parameters.h"

namespace quillon_host {

// The models take their rate from their own AMI parameters, not from the
// sample interval and bit time that AMI_Init passes them; a host whose
// stimulus timing disagrees with those parameters feeds the model a waveform
// at another rate than the one it filters for.  The host knows a model's
// parameters only from the string it hands over and from the sentences of
// the model's AMI_Init message that name the parameters it could not read
// (those keep the model's default), so it reads the rate from both.
//
// The six models read their rate leaves as the model table says:
// - the transmitters Halvern, Ostrel and Pemdry: BitRate and SamplesPerBit.
//   Their output filter is designed for SamplesPerBit x BitRate x 0.5
//   samples a second; their jitter stage and pre-emphasis tap spacing stay
//   fixed in samples (1e-12 s, 100 a bit), whatever those parameters say.
// - the receivers Calvane, Wexmoor and Lindquay: SampleRate and
//   SamplesPerBit; every stage runs at SampleRate.
// Of any other model the host knows neither; it reads the string's leaves as
// they stand, taking the model for a transmitter unless it gives SampleRate.

// The kind of the model of this name in the model table; kUnknown for any
// other name.
ModelKind KindOfModel(const std::string& name);

// The rate one model runs with.  For a transmitter or a receiver, the values
// of its own rate leaves are the ones the model read, else its defaults
// (given false); the leaf of the other kind stays at 0 or its default and
// not given (the unread-parameter check names it).  For an unknown model,
// the leaves under the string's root that no sentence names, with
// bit_rate 1e10, sample_rate 0 and samples_per_bit 100 for the others.
struct ModelRate {
    std::string root;   // name of the string's outermost group; empty without one
    std::string model;  // the model's name from its sentences, else the root
    ModelKind kind = ModelKind::kUnknown;  // of `model`
    double bit_rate = 1e10;
    bool bit_rate_given = false;
    double sample_rate = 0.0;
    bool sample_rate_given = false;
    int samples_per_bit = 100;
    bool samples_per_bit_given = false;
    // A transmitter's fixed sample spacing and samples a bit; 0 otherwise.
    double fixed_sample_interval_s = 0.0;
    int fixed_samples_per_bit = 0;
};

// Reads "<root>.BitRate" and "<root>.SampleRate" (first value, integer or
// floating point) and "<root>.SamplesPerBit" (truncated to int, as a model
// reads it), as the models' own parser reads them, and leaves out those that
// `unread` names.  A model that names unread parameters is known by the
// name in its sentences: a string with another root gave it nothing.  A
// leaf that is missing or of another kind, and every leaf of a string that
// does not parse, keeps its default.
ModelRate ReadModelRate(const std::string& parameters,
                        const std::vector<UnreadParameter>& unread = {});

// One line of text (no line end) for each way the host's timing disagrees
// with the model's rate.  A transmitter: 1/BitRate against the bit time,
// SamplesPerBit against bit time / sample interval, and its fixed sample
// spacing and samples a bit against the sample interval, SamplesPerBit and
// bit time / sample interval.  A receiver: 1/SampleRate against the sample
// interval, and SamplesPerBit.  An unknown model: 1/BitRate
// against the bit time (when BitRate is given, or with its default when
// SampleRate is not given), 1/SampleRate against the sample interval (when
// given) and SamplesPerBit.  Empty when everything agrees.
std::vector<std::string> RateMismatches(const ModelRate& rate, double sample_interval_s,
                                        double bit_time_s);

// The rate check of one library after its AMI_Init: RateMismatches of what
// the string gives and the model read, followed, for a model that is none of
// the six, by a line that says so and how its rate was taken.
std::vector<std::string> CheckModelRate(const std::string& parameters,
                                        const std::vector<UnreadParameter>& unread,
                                        double sample_interval_s, double bit_time_s);

}  // namespace quillon_host
