#include "host/rate_check.h"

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

}  // namespace

ModelRate ReadModelRate(const std::string& parameters) {
    ModelRate rate;
    const std::string root = RootName(parameters);
    // Paths as the models build them: the root's name, a period, the leaf;
    // under a root without a name the leaf alone.
    const std::string prefix = root.empty() ? "" : root + ".";
    QuillonModelBuilder::AMI::ParamParser parser(parameters.c_str());
    rate.bit_rate_given = parser.GetValue(rate.bit_rate, (prefix + "BitRate").c_str());
    rate.sample_rate_given = parser.GetValue(rate.sample_rate, (prefix + "SampleRate").c_str());
    rate.samples_per_bit_given =
        parser.GetValue(rate.samples_per_bit, (prefix + "SamplesPerBit").c_str());
    return rate;
}

std::vector<std::string> RateMismatches(const ModelRate& rate, double sample_interval_s,
                                        double bit_time_s) {
    std::vector<std::string> lines;
    if (rate.bit_rate_given || !rate.sample_rate_given) {
        const std::string head =
            "BitRate " + Number(rate.bit_rate) + " " + Origin(rate.bit_rate_given);
        if (!(rate.bit_rate > 0.0)) {
            lines.push_back(head + " is not a positive rate");
        } else if (Differ(1.0 / rate.bit_rate, bit_time_s)) {
            lines.push_back(head + " is a bit time of " + Number(1.0 / rate.bit_rate) +
                            " s, but --bit-time is " + Number(bit_time_s) + " s");
        }
    }
    if (rate.sample_rate_given) {
        const std::string head = "SampleRate " + Number(rate.sample_rate) + " " + Origin(true);
        if (!(rate.sample_rate > 0.0)) {
            lines.push_back(head + " is not a positive rate");
        } else if (Differ(1.0 / rate.sample_rate, sample_interval_s)) {
            lines.push_back(head + " is a sample interval of " + Number(1.0 / rate.sample_rate) +
                            " s, but --sample-interval is " + Number(sample_interval_s) + " s");
        }
    }
    const double quotient = bit_time_s / sample_interval_s;
    if (Differ(static_cast<double>(rate.samples_per_bit), quotient)) {
        lines.push_back("SamplesPerBit " + std::to_string(rate.samples_per_bit) + " " +
                        Origin(rate.samples_per_bit_given) +
                        ", but --bit-time / --sample-interval is " + Number(quotient));
    }
    return lines;
}

}  // namespace quillon_host
