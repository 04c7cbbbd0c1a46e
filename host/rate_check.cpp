#include "host/rate_check.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "params/param_parser.h"
#include "params/tree_parser.h"

namespace quillon_host {

namespace {

// Rates are written with a few digits (1e10, 2.5e10) and the options too, so
// a matching pair agrees to a few units in the last place after the division;
// a real mismatch is a part in a thousand or far more.
constexpr double kRateRelativeTolerance = 1e-9;

// The six models' defaults of their rate leaves.
constexpr double kDefaultBitRate = 1e10;
constexpr double kDefaultSampleRate = 1e12;
constexpr int kDefaultSamplesPerBit = 100;

bool Differ(double a, double b) {
    return !(std::fabs(a - b) <= kRateRelativeTolerance * std::fmax(std::fabs(a), std::fabs(b)));
}

std::string Number(double value) {
    char text[32];
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string Origin(bool given) { return given ? "(from --params)" : "(the model's default)"; }

// Name of the outermost group, read with the models' own tree parser; empty
// when the text does not parse.
std::string RootName(const std::string& parameters) {
    std::vector<char> copy(parameters.begin(), parameters.end());
    copy.push_back('\0');
    PTREE tree = nullptr;
    if (GetParsedTree(copy.data(), &tree) != 0) {
        return "";
    }
    std::string name;
    if (tree != nullptr && tree->iNodeCount > 0 && tree->pNodes != nullptr &&
        tree->pNodes[0].iNodeType == kNodeBranch && tree->pNodes[0].pRecord != nullptr) {
        const char* root = static_cast<const BRANCH_STRUCT*>(tree->pNodes[0].pRecord)->pName;
        name = root != nullptr ? root : "";
    }
    FreeParsedTree(&tree);
    return name;
}

// "<name> <value> <origin>" and what is wrong with it: not a positive rate,
// or its period (1 / value) is not the host's `option`.
std::string RateLine(const char* name, double value, bool given, const char* period,
                     const char* option, double option_s) {
    const std::string head = std::string(name) + " " + Number(value) + " " + Origin(given);
    if (!(value > 0.0)) {
        return head + " is not a positive rate";
    }
    if (Differ(1.0 / value, option_s)) {
        return head + " is a " + period + " of " + Number(1.0 / value) + " s, but " + option +
               " is " + Number(option_s) + " s";
    }
    return "";
}

std::string BitRateLine(const ModelRate& rate, double bit_time_s) {
    return RateLine("BitRate", rate.bit_rate, rate.bit_rate_given, "bit time", "--bit-time",
                    bit_time_s);
}

std::string SampleRateLine(const ModelRate& rate, double sample_interval_s) {
    return RateLine("SampleRate", rate.sample_rate, rate.sample_rate_given, "sample interval",
                    "--sample-interval", sample_interval_s);
}

std::string SamplesPerBitLine(const ModelRate& rate, double sample_interval_s, double bit_time_s) {
    const double quotient = bit_time_s / sample_interval_s;
    if (!Differ(static_cast<double>(rate.samples_per_bit), quotient)) {
        return "";
    }
    return "SamplesPerBit " + std::to_string(rate.samples_per_bit) + " " +
           Origin(rate.samples_per_bit_given) + ", but --bit-time / --sample-interval is " +
           Number(quotient);
}

void Add(std::vector<std::string>& lines, const std::string& line) {
    if (!line.empty()) {
        lines.push_back(line);
    }
}

}  // namespace

ModelKind KindOfModel(const std::string& name) {
    for (const char* transmitter : {"Halvern", "Ostrel", "Pemdry"}) {
        if (name == transmitter) {
            return ModelKind::kTransmitter;
        }
    }
    for (const char* receiver : {"Calvane", "Wexmoor", "Lindquay"}) {
        if (name == receiver) {
            return ModelKind::kReceiver;
        }
    }
    return ModelKind::kUnknown;
}

ModelRate ReadModelRate(const std::string& parameters, const std::vector<UnreadParameter>& unread) {
    ModelRate rate;
    rate.root = RootName(parameters);
    rate.model = unread.empty() ? rate.root : unread.front().model;
    rate.kind = KindOfModel(rate.model);
    // Paths as the models build them: the root's name, a period, the leaf;
    // under a root without a name the leaf alone.  One of the six reads
    // only under its own name; a string with another root gives it nothing.
    const bool root_is_model = rate.kind == ModelKind::kUnknown || rate.root == rate.model;
    const std::string prefix = rate.root.empty() ? "" : rate.root + ".";
    QuillonModelBuilder::AMI::ParamParser parser(parameters.c_str());
    const auto read = [&](auto& value, const char* leaf) {
        for (const UnreadParameter& p : unread) {
            if (p.model == rate.model && p.parameter == leaf) {
                return false;  // the model said so: it runs on its default
            }
        }
        return root_is_model && parser.GetValue(value, (prefix + leaf).c_str());
    };
    if (rate.kind == ModelKind::kReceiver) {
        rate.sample_rate = kDefaultSampleRate;
    }
    rate.bit_rate_given = read(rate.bit_rate, "BitRate");
    rate.sample_rate_given = read(rate.sample_rate, "SampleRate");
    rate.samples_per_bit_given = read(rate.samples_per_bit, "SamplesPerBit");
    return rate;
}

std::vector<std::string> RateMismatches(const ModelRate& rate, double sample_interval_s,
                                        double bit_time_s) {
    std::vector<std::string> lines;
    switch (rate.kind) {
        case ModelKind::kTransmitter:
            Add(lines, BitRateLine(rate, bit_time_s));
            if (rate.sample_rate_given) {
                lines.push_back("SampleRate " + Number(rate.sample_rate) +
                                " (from --params) is not read by " + rate.model +
                                ", a transmitter, which reads BitRate and SamplesPerBit");
            }
            break;
        case ModelKind::kReceiver:
            if (rate.bit_rate_given) {
                lines.push_back("BitRate " + Number(rate.bit_rate) +
                                " (from --params) is not read by " + rate.model +
                                ", a receiver, which reads SampleRate and SamplesPerBit");
            }
            Add(lines, SampleRateLine(rate, sample_interval_s));
            break;
        case ModelKind::kUnknown:
            if (rate.bit_rate_given || !rate.sample_rate_given) {
                Add(lines, BitRateLine(rate, bit_time_s));
            }
            if (rate.sample_rate_given) {
                Add(lines, SampleRateLine(rate, sample_interval_s));
            }
            break;
    }
    Add(lines, SamplesPerBitLine(rate, sample_interval_s, bit_time_s));
    return lines;
}

std::vector<std::string> CheckModelRate(const std::string& parameters,
                                        const std::vector<UnreadParameter>& unread,
                                        double sample_interval_s, double bit_time_s) {
    const ModelRate rate = ReadModelRate(parameters, unread);
    std::vector<std::string> lines = RateMismatches(rate, sample_interval_s, bit_time_s);
    if (lines.empty() || rate.kind != ModelKind::kUnknown) {
        return lines;
    }
    const std::string named = rate.model.empty() ? "the --params string names no model"
                              : rate.model == rate.root
                                  ? "the root '" + rate.model + "' names none of the six models"
                                  : "the model '" + rate.model + "' is none of the six models";
    lines.push_back(named +
                    " (the transmitters Halvern, Ostrel, Pemdry and the receivers Calvane, "
                    "Wexmoor, Lindquay), so the check took it for a transmitter unless the "
                    "string gives a SampleRate");
    return lines;
}

}  // namespace quillon_host
