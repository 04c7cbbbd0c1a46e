#pragma once

// Lists of unread parameters as a model's sentences would give them, for the
// tests of the host's parameter checks.

#include <string>
#include <vector>

#include "host/unread_parameters.h"

namespace quillon_host {

// Every one of `parameters`, as unread by `model`.
inline std::vector<UnreadParameter> AllOf(const std::string& model,
                                          const std::vector<std::string>& parameters) {
    std::vector<UnreadParameter> unread;
    for (const std::string& parameter : parameters) {
        unread.push_back({model, parameter});
    }
    return unread;
}

// The parameters each kind of model reads.
inline const std::vector<std::string> kHalvernParameters = {
    "PRE", "DE", "VOD", "EN_LIMIT", "EN_DE", "EN_PRE", "Corner", "BitRate", "SamplesPerBit"};
inline const std::vector<std::string> kBasicTransmitterParameters = {"VOD", "Corner", "BitRate",
                                                                     "SamplesPerBit"};
inline const std::vector<std::string> kReceiverParameters = {"SampleRate", "EQ", "SamplesPerBit",
                                                             "Corner"};

}  // namespace quillon_host
