#pragma once

#include <string>
#include <vector>

namespace quillon_host {

// Everything the host can tell after a library's AMI_Init about the set-up
// it was given, from the parameter string, the model's AMI_Init message and
// the host's timing: the parameters the model did not read, the settings it
// runs otherwise than written or that make it fail, and its rate against
// the sample interval and bit time.  Shared by every program that drives the
// libraries, so each says the same.
struct SetupCheck {
    std::vector<std::string> lines;  // one warning a line, no line end
    bool rate_mismatch = false;      // some line is about the rate
};

SetupCheck CheckSetup(const std::string& parameters, const std::string& init_message,
                      double sample_interval_s, double bit_time_s);

}  // namespace quillon_host
