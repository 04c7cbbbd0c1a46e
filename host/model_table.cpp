/*
 * Holds the fixed table of six models as a function-local static vector, built on first use from
 * lists of parameters for each family. Name lookups over it are linear and case-sensitive. The
 * three transmitters share the fixed sample interval and samples per bit, and Ostrel and Pemdry
 * share one parameter list. Only Halvern's row turns on the pre-emphasis stage, which
 * PreEmphasisStage computes in wrapping 32-bit arithmetic.
 */
#include "host/model_table.h"

#include <cstdint>

namespace quillon_host {

namespace {

using Kind = ParameterKind;
using Role = ParameterRole;

// The list follows the order in which the model reads its parameters. Each enable row carries the
// ending of the sentence for a value other than 0 or 1, with "{}" marking the value.
std::vector<ParameterInfo> HalvernParameters() {
    return {
        {"PRE", Kind::kInteger, Role::kPlain, 0.0},
        {"DE", Kind::kInteger, Role::kPlain, 0.0},
        {"VOD", Kind::kInteger, Role::kSelector, 0.0, 4},
        {"EN_LIMIT", Kind::kInteger, Role::kEnable, 0.0, 0,
         "runs its linear swing set, as for 0, and multiplies its pre-emphasis stage "
         "EN_LIMIT * (EN_PRE * PRE + 4 * EN_DE * DE) by {}"},
        {"EN_DE", Kind::kInteger, Role::kEnable, 0.0, 0,
         "multiplies 4 * DE by {} in its pre-emphasis stage "
         "EN_LIMIT * (EN_PRE * PRE + 4 * EN_DE * DE)"},
        {"EN_PRE", Kind::kInteger, Role::kEnable, 0.0, 0,
         "multiplies PRE by {} in its pre-emphasis stage "
         "EN_LIMIT * (EN_PRE * PRE + 4 * EN_DE * DE)"},
        {"Corner", Kind::kText, Role::kPlain, 0.0},
        {"BitRate", Kind::kReal, Role::kBitRate, 1e10},
        {"SamplesPerBit", Kind::kInteger, Role::kSamplesPerBit, 100.0},
    };
}

std::vector<ParameterInfo> BasicTransmitterParameters() {
    return {
        {"VOD", Kind::kInteger, Role::kSelector, 0.0, 4},
        {"Corner", Kind::kText, Role::kPlain, 0.0},
        {"BitRate", Kind::kReal, Role::kBitRate, 1e10},
        {"SamplesPerBit", Kind::kInteger, Role::kSamplesPerBit, 100.0},
    };
}

std::vector<ParameterInfo> ReceiverParameters() {
    return {
        {"SampleRate", Kind::kReal, Role::kSampleRate, 1e12},
        {"EQ", Kind::kInteger, Role::kSelector, 0.0, 16},
        {"SamplesPerBit", Kind::kInteger, Role::kSamplesPerBit, 100.0},
        {"Corner", Kind::kText, Role::kPlain, 0.0},
    };
}

// The transmitters' jitter stage and pre-emphasis tap spacing.
constexpr double kTransmitterSampleInterval = 1e-12;
constexpr int kTransmitterSamplesPerBit = 100;

// Built once on the first call and never changed afterwards, so the pointers that FindModel and
// FindParameter return stay valid for the rest of the program.
const std::vector<ModelInfo>& Models() {
    static const std::vector<ModelInfo> models = {
        {"Halvern", ModelKind::kTransmitter, HalvernParameters(), kTransmitterSampleInterval,
         kTransmitterSamplesPerBit, true},
        {"Ostrel", ModelKind::kTransmitter, BasicTransmitterParameters(),
         kTransmitterSampleInterval, kTransmitterSamplesPerBit},
        {"Pemdry", ModelKind::kTransmitter, BasicTransmitterParameters(),
         kTransmitterSampleInterval, kTransmitterSamplesPerBit},
        {"Calvane", ModelKind::kReceiver, ReceiverParameters()},
        {"Wexmoor", ModelKind::kReceiver, ReceiverParameters()},
        {"Lindquay", ModelKind::kReceiver, ReceiverParameters()},
    };
    return models;
}

}  // namespace

const ModelInfo* FindModel(const std::string& name) {
    for (const ModelInfo& model : Models()) {
        // The comparison is exact, so "calvane" finds nothing.
        if (name == model.name) {
            return &model;
        }
    }
    return nullptr;
}

const ParameterInfo* FindParameter(const ModelInfo& model, const std::string& name) {
    for (const ParameterInfo& parameter : model.parameters) {
        if (name == parameter.name) {
            return &parameter;
        }
    }
    return nullptr;
}

// Joins the names with ", " in table order, as in "Calvane, Wexmoor, Lindquay" for kReceiver;
// kUnknown gives an empty string.
std::string ModelNames(ModelKind kind) {
    std::string names;
    for (const ModelInfo& model : Models()) {
        if (model.kind == kind) {
            names += (names.empty() ? "" : ", ") + std::string(model.name);
        }
    }
    return names;
}

std::string ParameterNames(const ModelInfo& model) {
    std::string names;
    for (const ParameterInfo& parameter : model.parameters) {
        names += (names.empty() ? "" : ", ") + std::string(parameter.name);
    }
    return names;
}

// With EN_LIMIT 1, EN_PRE 1, PRE 3, EN_DE 1 and DE 2 the result is 1 * (3 + 4 * 2) = 11. With
// EN_PRE -1, PRE 1 and DE 0 the sum wraps to 4294967295, which is returned as -1.
int PreEmphasisStage(int en_limit, int en_pre, int pre, int en_de, int de) {
    // Wrapping, as the model's int arithmetic behaves on the platforms it
    // is built for: the host must name the stage the model really selects.
    const std::uint32_t sum =
        static_cast<std::uint32_t>(en_pre) * static_cast<std::uint32_t>(pre) +
        4u * static_cast<std::uint32_t>(en_de) * static_cast<std::uint32_t>(de);
    // Converting an unsigned value above INT_MAX to int is modular from C++20 on, and
    // implementation-defined before it.
    return static_cast<int>(static_cast<std::uint32_t>(en_limit) * sum);
}

}  // namespace quillon_host
