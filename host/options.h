#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quillon_host {

// The command line of ami_host: what it means and how it is read.

// The text of ami_host --help.
extern const char kUsage[];

enum class StimulusKind { kNone, kPrbs, kStep, kImpulse, kFile };

// One library of the chain: the file to load and the parameter string its
// AMI_Init gets ("" when the command line gives none).
struct ChainLibrary {
    std::string path;
    std::string parameters;
};

struct Options {
    std::vector<ChainLibrary> libraries;  // in chain order: the order of the --lib options
    double sample_interval_s = 1e-12;
    double bit_time_s = 1e-10;
    std::size_t block_size = 1024;
    StimulusKind stimulus = StimulusKind::kNone;
    int prbs_order = 0;
    std::size_t prbs_bits = 0;
    bool prbs_bits_given = false;
    std::size_t sample_count = 0;  // of --step and --impulse
    std::string input_path;        // of --wave
    std::string column;
    bool column_given = false;
    double amplitude = 0.5;
    std::string out_path = "out.csv";
    bool help = false;
};

// Reads argv[1] to argv[argc - 1] into `options`.  --help (or -h) stops the
// reading and sets options.help, whatever else the line holds.  On a bad
// line returns false with one line of text (no line end, no program name) in
// `error`: an unknown option or stray argument, a missing value, a value that
// is not a number of the kind the option takes, a second stimulus, and the
// combinations that make no run (no --lib, more --params than --lib, no
// stimulus, --prbs without --bits, --bits or --column with another stimulus,
// an empty --out).  The n-th --params goes to the n-th --lib, wherever each
// stands on the line.
bool ParseArguments(int argc, const char* const argv[], Options& options, std::string& error);

}  // namespace quillon_host
