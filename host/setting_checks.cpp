/*
 * Compares each parameter setting of a known model with how that model runs it and writes one
 * warning line per surprise. CheckSettings passes the settings in order through CheckOne, which
 * reads only the setting and its ParameterInfo. For a model with a pre-emphasis stage, it then
 * combines five integers into a stage index and checks its range. The helpers tag each value with
 * whether it came from --params or is the model's default, so the reader knows which text to
 * change.
 */
#include "host/setting_checks.h"

#include <cmath>

#include "params/classic_number.h"

namespace quillon_host {

namespace {

std::string Origin(const ParameterSetting& setting) {
    return setting.given ? " (from --params)" : " (the model's default)";
}

// "VOD 1.9 (from --params)": the value as written.
std::string Written(const ParameterSetting& setting) {
    return std::string(setting.info->name) + " " + setting.first_value + Origin(setting);
}

// "VOD 1 (from --params)": the whole number the model runs with.
std::string RunsWith(const ParameterSetting& setting) {
    return std::string(setting.info->name) + " " + std::to_string(setting.integer) +
           Origin(setting);
}

// Substitutes value for every "{}"; the search resumes after the inserted text, so a value
// containing "{}" is not expanded again. With value "2", "treats {} as on" becomes "treats 2 as
// on".
std::string Replaced(std::string text, const std::string& value) {
    for (std::size_t at = text.find("{}"); at != std::string::npos; at = text.find("{}", at)) {
        text.replace(at, 2, value);
        at += value.size();
    }
    return text;
}

// A lone '"' does not count: both ends must be quotes and must be distinct characters.
bool Quoted(const std::string& value) {
    return value.size() >= 2 && value.front() == '"' && value.back() == '"';
}

// inputs is the multiplexer's input count, so the range shown ends one below it: 4 inputs give
// "takes 0 to 3".
std::string FailsEveryCall(const std::string& model, int inputs) {
    return ": " + model + " takes 0 to " + std::to_string(inputs - 1) +
           ", so every AMI_GetWave call fails and leaves its wave as it was";
}

void CheckOne(const std::string& model, const ParameterSetting& setting,
              std::vector<std::string>& lines) {
    // The checks on written text apply only to given settings; the enable and selector checks
    // below also cover defaults, since they use the integer the model runs with.
    const ParameterInfo& info = *setting.info;
    if (setting.given) {
        if (!setting.ignored_leaves.empty()) {
            std::string ignored;
            for (const std::string& leaf : setting.ignored_leaves) {
                ignored += (ignored.empty() ? "" : ", ") + leaf;
            }
            // The count adds one for the leaf that was read: two ignored leaves give "is given 3
            // times".
            lines.push_back(std::string(info.name) + " is given " +
                            std::to_string(setting.ignored_leaves.size() + 1) + " times: " + model +
                            " reads the first, " + setting.written + ", and ignores " + ignored);
        }
        if (setting.value_count > 1) {
            lines.push_back(setting.written + " holds " + std::to_string(setting.value_count) +
                            " values: " + model + " reads only the first, " + setting.first_value);
        }
        if (info.kind == ParameterKind::kInteger) {
            // The text is a number the model's parser took; read as it reads it.
            const double written =
                QuillonModelBuilder::AMI::ClassicStrtod(setting.first_value.c_str(), nullptr);
            // "1.9" reads as 1.9 against integer 1 and is flagged; the negated comparison also
            // flags a NaN, which equals nothing.
            if (!(written == static_cast<double>(setting.integer))) {
                // At 2^31 or beyond, the value lies outside int, so the line adds "of 32 bits".
                const bool fits = std::fabs(written) < 2147483648.0;
                lines.push_back(Written(setting) + " is not a whole number" +
                                (fits ? "" : " of 32 bits") + ": " + model + " reads it as " +
                                std::to_string(setting.integer));
            }
        }
        // Written as abc, the model takes "b", and the line suggests writing ("abc") in quotes.
        if (info.kind == ParameterKind::kText && !Quoted(setting.first_value)) {
            lines.push_back(Written(setting) + " is not in double quotes: " + model +
                            " takes the text between its first and last character, \"" +
                            setting.text + "\"; write (" + info.name + " \"" + setting.first_value +
                            "\")");
        }
    }
    // Enables are checked against the run value whether given or default; 0 and 1 pass.
    if (info.role == ParameterRole::kEnable && setting.integer != 0 && setting.integer != 1) {
        lines.push_back(RunsWith(setting) + " is neither 0 nor 1: " + model + " " +
                        Replaced(info.enable_effect, std::to_string(setting.integer)));
    }
    // A valid selector lies in 0 to selector_inputs - 1.
    if (info.role == ParameterRole::kSelector &&
        (setting.integer < 0 || setting.integer >= info.selector_inputs)) {
        lines.push_back(RunsWith(setting) + " selects no input" +
                        FailsEveryCall(model, info.selector_inputs));
    }
}

}  // namespace

std::vector<std::string> CheckSettings(const ModelSettings& settings) {
    std::vector<std::string> lines;
    // A null model is one the host does not know; no line is written.
    if (settings.model == nullptr) {
        return lines;
    }
    const std::string model = settings.model->name;
    for (const ParameterSetting& setting : settings.parameters) {
        CheckOne(model, setting, lines);
    }
    if (settings.model->pre_emphasis_stage) {
        // A parameter missing from the settings counts as 0.
        const auto value = [&settings](const char* name) {
            const ParameterSetting* setting = settings.Find(name);
            return setting != nullptr ? setting->integer : 0;
        };
        const int en_limit = value("EN_LIMIT");
        const int en_pre = value("EN_PRE");
        const int pre = value("PRE");
        const int en_de = value("EN_DE");
        const int de = value("DE");
        const int stage = PreEmphasisStage(en_limit, en_pre, pre, en_de, de);
        // Each factor is printed so the user can see which setting pushed the stage out of 0 to
        // kPreEmphasisStages - 1.
        if (stage < 0 || stage >= kPreEmphasisStages) {
            const auto n = [](int v) { return std::to_string(v); };
            lines.push_back("the pre-emphasis stage EN_LIMIT * (EN_PRE * PRE + 4 * EN_DE * DE) = " +
                            n(en_limit) + " * (" + n(en_pre) + " * " + n(pre) + " + 4 * " +
                            n(en_de) + " * " + n(de) + ") = " + n(stage) + " selects no input" +
                            FailsEveryCall(model, kPreEmphasisStages));
        }
    }
    return lines;
}

}  // namespace quillon_host
