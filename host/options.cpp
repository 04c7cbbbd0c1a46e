/*
 * Turns the command line into Options in one pass, then checks how the options combine. Each
 * argument must be a known "--" option followed by its value, except --help or -h, which ends
 * parsing at once. Numbers go through ParsePositiveSeconds, ParseCount and ParseFiniteDouble,
 * which write a message into error and return false. The --params strings are collected separately
 * and handed to the libraries in order only after every argument is read, so a --params may come
 * before or after its --lib. A later value of a single-valued option replaces an earlier one, but
 * a second stimulus is an error.
 */
#include "host/options.h"

#include "host/parse_number.h"
#include "host/stimulus.h"
#include "host/wave_file.h"

namespace quillon_host {

const char kUsage[] =
    "Usage: ami_host --lib PATH [--lib PATH2 ...] [--params STRING ...] STIMULUS [options]\n"
    "\n"
    "Loads IBIS-AMI model libraries, chains them (the output of one library is the\n"
    "input of the next, block by block) and drives them with a stimulus.\n"
    "\n"
    "Libraries:\n"
    "  --lib PATH             model library to load; repeat to chain several\n"
    "  --params STRING        AMI parameter string of a library: the first --params\n"
    "                         goes to the first --lib, and so on; default \"\"\n"
    "  After AMI_Init the host warns of each parameter a --params string gives\n"
    "  that the model did not read (a root that is not the model's name, a\n"
    "  misspelt name or value, a bracket left open, with the reason the parser\n"
    "  refuses the string): the model runs with its default instead.  Of the six\n"
    "  models (Halvern, Ostrel, Pemdry, Calvane, Wexmoor, Lindquay) it also names\n"
    "  a value read otherwise than written (a fraction where a whole number goes,\n"
    "  a second value, an enable other than 0 or 1, a text without its quotes)\n"
    "  and a selector out of range (VOD, EQ, Halvern's pre-emphasis stage), which\n"
    "  fails every AMI_GetWave call.\n"
    "\n"
    "Timing:\n"
    "  --sample-interval S    sample interval in seconds (default 1e-12)\n"
    "  --bit-time S           bit time in seconds (default 1e-10)\n"
    "  --block N              samples per AMI_GetWave call (default 1024)\n"
    "  The models take their rate from their own parameters, not from these\n"
    "  options: a transmitter from BitRate and SamplesPerBit (defaults 1e10 and\n"
    "  100), a receiver from SampleRate and SamplesPerBit (defaults 1e12 and 100).\n"
    "  A transmitter designs its output filter for SamplesPerBit x BitRate x 0.5\n"
    "  samples a second; its jitter and pre-emphasis taps stay fixed at 1e-12 s\n"
    "  and 100 samples a bit.  A receiver runs every stage at SampleRate.  After\n"
    "  AMI_Init the host warns when 1/BitRate is not --bit-time, 1/SampleRate is\n"
    "  not --sample-interval, SamplesPerBit is not --bit-time /\n"
    "  --sample-interval, or a transmitter runs at other than 1e-12 s and 100\n"
    "  samples a bit, with the values the model read (its default for one it\n"
    "  could not read).  It knows the transmitters Halvern, Ostrel and Pemdry and\n"
    "  the receivers Calvane, Wexmoor and Lindquay by name; another model is\n"
    "  taken for a transmitter unless its string gives a SampleRate.\n"
    "\n"
    "Stimulus (exactly one):\n"
    "  --prbs ORDER --bits N  PRBS NRZ of order 7, 9, 11, 15, 23 or 31, N bits,\n"
    "                         round(bit-time / sample-interval) samples per bit,\n"
    "                         levels +/-amplitude\n"
    "  --step N               unit step of N samples\n"
    "  --impulse N            unit impulse followed by zeros, N samples in all\n"
    "  --wave FILE            samples from a text file: one number per line, CSV\n"
    "                         (when the first line holds a comma), or columns\n"
    "                         separated by blanks or tabs; the decimal mark is a\n"
    "                         point; '#' starts a comment; a first line of names\n"
    "                         is a header, so the CSV this program writes reads\n"
    "                         back as it is\n"
    "  --column C             column of --wave to read: its number, 1 being the\n"
    "                         first, or its name in the header; needed when the\n"
    "                         file has several columns (the error lists them);\n"
    "                         e.g. --column output reads back the wave after\n"
    "                         library 1\n"
    "  --input FILE           the same as --wave FILE\n"
    "  --amplitude A          PRBS level (default 0.5)\n"
    "  At most 100000000 samples.\n"
    "\n"
    "Output:\n"
    "  --out FILE.csv         columns index,time_s,input,output[,output_2 ...], one\n"
    "                         output column per library: the wave after it\n"
    "                         (default out.csv)\n"
    "  --help                 show this text\n"
    "  The output is checked before any library is loaded, written as\n"
    "  FILE.csv.partial and renamed to FILE.csv when complete.  A run that stops\n"
    "  before writing (a bad stimulus file, a library that does not load, a failed\n"
    "  AMI_Init) removes an earlier FILE.csv, so no old result passes for this\n"
    "  run's.  A run whose AMI_GetWave calls fail or give samples that are not\n"
    "  finite still writes its file, and exits 2.  A terminal, pipe or device\n"
    "  (such as /dev/stdout) is written in place.  --out must not be the --wave file.\n"
    "\n"
    "Prints each library's AMI_Init result and message (a sentence a line), the\n"
    "first 5 AMI_GetWave calls per library that return 0 and how many did, the\n"
    "number of calls, AMI_Close's result and a timing summary.  Output samples\n"
    "that are NaN or infinite fail the run, with their count and the first index.\n"
    "On a terminal, a run that lasts over 3 s shows its progress on standard error.\n"
    "Exit status: 0 success, 1 usage, load or file error, 2 an AMI call returned 0\n"
    "or a model produced a sample that is not finite, 128 + N when signal N stops\n"
    "the run (Ctrl-C, SIGTERM): its partial file is removed, an earlier FILE.csv\n"
    "is left as it was.\n";

namespace {

// Allows exactly one stimulus: --wave and --input both set kFile, so giving both, or either twice,
// is refused just like --step together with --prbs.
bool SetStimulus(Options& options, StimulusKind kind, std::string& error) {
    if (options.stimulus != StimulusKind::kNone) {
        error = "give only one of --prbs, --step, --impulse, --wave";
        return false;
    }
    options.stimulus = kind;
    return true;
}

// A value ParseFiniteDouble rejects, and any value at or below zero, get the same message.
bool ParsePositiveSeconds(const std::string& option, const std::string& text, double& value,
                          std::string& error) {
    if (!ParseFiniteDouble(text, value) || value <= 0.0) {
        error = option + " needs a positive number of seconds, not '" + text + "'";
        return false;
    }
    return true;
}

// An empty string does not count as digits, so "" gets the malformed message.
bool IsDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// A positive whole number up to `limit`.  A number too large for any count
// is over the limit like any other, not a malformed one.
bool ParseCount(const std::string& option, const std::string& text, std::size_t limit,
                const char* unit, std::size_t& value, std::string& error) {
    std::size_t parsed = 0;
    const bool fits = ParsePositiveCount(text, parsed);
    // "abc", "-3", "0" and "000" are malformed. A string of digits that is not all zeros yet fails
    // ParsePositiveCount is taken as too large, not malformed.
    if (!fits && !(IsDigits(text) && text.find_first_not_of('0') != std::string::npos)) {
        error = option + " needs a positive whole number, not '" + text + "'";
        return false;
    }
    // Here !fits can only mean such an all-digit, nonzero string, which is reported as over the
    // limit just like a parsed value above limit.
    if (!fits || parsed > limit) {
        error = option + " " + text + " is over the limit of " + std::to_string(limit) + " " + unit;
        return false;
    }
    value = parsed;
    return true;
}

// The same sample cap applies to --block, --step and --impulse.
bool ParseSampleCount(const std::string& option, const std::string& text, std::size_t& value,
                      std::string& error) {
    return ParseCount(option, text, kMaxStimulusSamples, "samples", value, error);
}

}  // namespace

bool ParseArguments(int argc, const char* const argv[], Options& options, std::string& error) {
    std::vector<std::string> parameter_strings;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // --help wins over anything after it: those later arguments are not checked at all,
        // although any error before it has already returned.
        if (option == "--help" || option == "-h") {
            options.help = true;
            return true;
        }
        // Any argument that does not start with "--" is refused, including a bare file name; the
        // stimulus is always given through an option.
        if (option.rfind("--", 0) != 0) {
            error = "unexpected argument '" + option + "'";
            return false;
        }
        static const char* const kValueOptions[] = {
            "--lib",       "--params", "--sample-interval", "--bit-time", "--block", "--prbs",
            "--bits",      "--step",   "--impulse",         "--wave",     "--input", "--column",
            "--amplitude", "--out"};
        // Every option other than --help takes one value. This list decides both whether an option
        // is known and that the next argument is consumed as its value, even if that argument
        // itself starts with "--".
        bool known = false;
        for (const char* name : kValueOptions) {
            known = known || option == name;
        }
        if (!known) {
            error = "unknown option '" + option + "'";
            return false;
        }
        if (i + 1 >= argc) {
            error = option + " needs a value";
            return false;
        }
        const std::string value = argv[++i];
        if (option == "--lib") {
            // Each --lib starts with an empty parameter string; the loop at the end fills the
            // first ones from the --params strings.
            options.libraries.push_back(ChainLibrary{value, ""});
        } else if (option == "--params") {
            parameter_strings.push_back(value);
        } else if (option == "--sample-interval") {
            if (!ParsePositiveSeconds(option, value, options.sample_interval_s, error)) {
                return false;
            }
        } else if (option == "--bit-time") {
            if (!ParsePositiveSeconds(option, value, options.bit_time_s, error)) {
                return false;
            }
        } else if (option == "--block") {
            if (!ParseSampleCount(option, value, options.block_size, error)) {
                return false;
            }
        } else if (option == "--prbs") {
            std::size_t order = 0;
            // The bound of 64 is tested before the cast to int, so a huge order cannot wrap in the
            // conversion; a zero tap from PrbsFeedbackTap gets the "needs an order" message.
            if (!ParsePositiveCount(value, order) || order > 64 ||
                PrbsFeedbackTap(static_cast<int>(order)) == 0) {
                error = "--prbs needs an order of 7, 9, 11, 15, 23 or 31, not '" + value + "'";
                return false;
            }
            if (!SetStimulus(options, StimulusKind::kPrbs, error)) {
                return false;
            }
            options.prbs_order = static_cast<int>(order);
        } else if (option == "--bits") {
            // A run holds at most kMaxStimulusSamples samples, so at least
            // one sample a bit bounds the bits too.
            if (!ParseCount(option, value, kMaxStimulusSamples, "bits", options.prbs_bits, error)) {
                return false;
            }
            // Records that --bits was given, because a bit count without --prbs is refused only
            // after the loop, once the stimulus is known.
            options.prbs_bits_given = true;
        } else if (option == "--step" || option == "--impulse") {
            // The count is parsed before the duplicate-stimulus check, so a bad number is reported
            // first; --step and --impulse share sample_count.
            if (!ParseSampleCount(option, value, options.sample_count, error) ||
                !SetStimulus(options,
                             option == "--step" ? StimulusKind::kStep : StimulusKind::kImpulse,
                             error)) {
                return false;
            }
        } else if (option == "--wave" || option == "--input") {
            if (!SetStimulus(options, StimulusKind::kFile, error)) {
                return false;
            }
            options.input_path = value;
        } else if (option == "--column") {
            std::size_t number = 0;
            // A value that IsColumnNumber accepts must also parse as a positive count; any other
            // non-empty text is kept as given, to be matched as a name.
            if (value.empty() || (IsColumnNumber(value) && !ParsePositiveCount(value, number))) {
                error =
                    "--column needs a column number from 1 or a column name, not '" + value + "'";
                return false;
            }
            options.column = value;
            options.column_given = true;
        } else if (option == "--amplitude") {
            if (!ParseFiniteDouble(value, options.amplitude)) {
                error = "--amplitude needs a finite number, not '" + value + "'";
                return false;
            }
        } else {  // --out
            options.out_path = value;
        }
    }
    // These checks run in this order, and only the first failing combination is reported: no
    // --lib, too many --params, no stimulus, --prbs without --bits, --bits or --column with the
    // wrong stimulus, then an empty --out.
    if (options.libraries.empty()) {
        error = "give at least one --lib";
        return false;
    }
    // Fewer --params than --lib is allowed; the remaining libraries keep an empty string.
    if (parameter_strings.size() > options.libraries.size()) {
        error = "more --params than --lib";
        return false;
    }
    if (options.stimulus == StimulusKind::kNone) {
        error = "give a stimulus: --prbs ORDER --bits N, --step N, --impulse N or --wave FILE";
        return false;
    }
    if (options.stimulus == StimulusKind::kPrbs && !options.prbs_bits_given) {
        error = "--prbs needs --bits N";
        return false;
    }
    if (options.stimulus != StimulusKind::kPrbs && options.prbs_bits_given) {
        error = "--bits goes only with --prbs";
        return false;
    }
    if (options.stimulus != StimulusKind::kFile && options.column_given) {
        error = "--column goes only with --wave";
        return false;
    }
    // An empty out_path, as from --out "", is refused here.
    if (options.out_path.empty()) {
        error = "--out needs a file name";
        return false;
    }
    // The k-th --params goes to the k-th --lib, whatever their positions relative to each other on
    // the command line.
    for (std::size_t k = 0; k < parameter_strings.size(); ++k) {
        options.libraries[k].parameters = parameter_strings[k];
    }
    return true;
}

}  // namespace quillon_host
