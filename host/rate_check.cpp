#include "host/rate_check.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "host/model_settings.h"
#include "params/param_parser.h"

namespace quillon_host {

namespace {

// Rates are written with a few digits (1e10, 2.5e10) and the options too, so
// a matching pair agrees to a few units in the last place after the division;
// a real mismatch is a part in a thousand or far more.
constexpr double kRateRelativeTolerance = 1e-9;

bool Differ(double a, double b) {
    return !(std::fabs(a - b) <= kRateRelativeTolerance * std::fmax(std::fabs(a), std::fabs(b)));
}

std::string Number(double value) {
    char text[32];
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string Origin(bool given) { return given ? "(from --params)" : "(the model's default)"; }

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

// A transmitter's jitter stage and pre-emphasis taps count in samples of a
// fixed spacing, whatever its rate parameters say.
std::string FixedAssumption(const ModelRate& rate) {
    return rate.model + " works in fixed samples: its jitter stage and pre-emphasis taps assume ";
}

std::string FixedSpacingLine(const ModelRate& rate, double sample_interval_s) {
    if (!Differ(rate.fixed_sample_interval_s, sample_interval_s)) {
        return "";
    }
    return FixedAssumption(rate) + "samples " + Number(rate.fixed_sample_interval_s) +
           " s apart, but --sample-interval is " + Number(sample_interval_s) + " s";
}

// The run's samples a bit are named here only where the SamplesPerBit line
// does not already name them.
std::string FixedSamplesPerBitLine(const ModelRate& rate, double sample_interval_s,
                                   double bit_time_s) {
    const double fixed = rate.fixed_samples_per_bit;
    const double quotient = bit_time_s / sample_interval_s;
    std::string differing;
    if (rate.samples_per_bit != rate.fixed_samples_per_bit) {
        differing = "SamplesPerBit is " + std::to_string(rate.samples_per_bit) + " " +
                    Origin(rate.samples_per_bit_given);
    }
    if (Differ(fixed, quotient) && !Differ(static_cast<double>(rate.samples_per_bit), quotient)) {
        differing += (differing.empty() ? "" : " and ") +
                     std::string("--bit-time / --sample-interval is ") + Number(quotient);
    }
    if (differing.empty()) {
        return "";
    }
    return FixedAssumption(rate) + std::to_string(rate.fixed_samples_per_bit) +
           " samples a bit, but " + differing;
}

void Add(std::vector<std::string>& lines, const std::string& line) {
    if (!line.empty()) {
        lines.push_back(line);
    }
}

}  // namespace

ModelKind KindOfModel(const std::string& name) {
    const ModelInfo* model = FindModel(name);
    return model != nullptr ? model->kind : ModelKind::kUnknown;
}

ModelRate ReadModelRate(const std::string& parameters, const std::vector<UnreadParameter>& unread) {
    ModelRate rate;
    const ModelSettings settings = ReadModelSettings(parameters, unread);
    rate.root = settings.root;
    rate.model = settings.name;
    rate.kind = KindOfModel(rate.model);
    if (settings.model != nullptr) {
        // One of the six: the values it runs with, by the role of each of
        // its parameters.
        rate.fixed_sample_interval_s = settings.model->fixed_sample_interval_s;
        rate.fixed_samples_per_bit = settings.model->fixed_samples_per_bit;
        for (const ParameterSetting& setting : settings.parameters) {
            switch (setting.info->role) {
                case ParameterRole::kBitRate:
                    rate.bit_rate = setting.number;
                    rate.bit_rate_given = setting.given;
                    break;
                case ParameterRole::kSampleRate:
                    rate.sample_rate = setting.number;
                    rate.sample_rate_given = setting.given;
                    break;
                case ParameterRole::kSamplesPerBit:
                    rate.samples_per_bit = setting.integer;
                    rate.samples_per_bit_given = setting.given;
                    break;
                default:
                    break;
            }
        }
        return rate;
    }
    // Any other model: the leaves under the string's root that no sentence
    // names.  Paths as the models build them: the root's name, a period,
    // the leaf; under a root without a name the leaf alone.
    const std::string prefix = rate.root.empty() ? "" : rate.root + ".";
    QuillonModelBuilder::AMI::ParamParser parser(parameters.c_str());
    const auto read = [&](auto& value, const char* leaf) {
        for (const UnreadParameter& p : unread) {
            if (p.model == rate.model && p.parameter == leaf) {
                return false;  // the model said so: it runs on its default
            }
        }
        return parser.GetValue(value, (prefix + leaf).c_str());
    };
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
            Add(lines, FixedSpacingLine(rate, sample_interval_s));
            break;
        case ModelKind::kReceiver:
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
    if (rate.kind == ModelKind::kTransmitter) {
        Add(lines, FixedSamplesPerBitLine(rate, sample_interval_s, bit_time_s));
    }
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
    lines.push_back(named + " (the transmitters " + ModelNames(ModelKind::kTransmitter) +
                    " and the receivers " + ModelNames(ModelKind::kReceiver) +
                    "), so the check took it for a transmitter unless the string gives a "
                    "SampleRate");
    return lines;
}

}  // namespace quillon_host
