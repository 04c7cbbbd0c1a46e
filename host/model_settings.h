#pragma once

#include <string>
#include <vector>

#include "host/model_table.h"
#include "host/unread_parameters.h"

namespace quillon_host {

// What one of the six models took from its parameter string, read with the
// models' own parser as the model reads it: for each parameter of its row in
// the model table, the value it runs with and the leaf it came from.  The
// model is known by the name in its "unable to initialize" sentences, or,
// when it wrote none (it read every parameter), by the string's root.

struct ParameterSetting {
    const ParameterInfo* info = nullptr;
    bool given = false;  // read from the string; else the model's default
    // The value the model runs with: an integer parameter's whole number
    // (truncated toward zero, the most negative int when it does not fit),
    // a real parameter's number, and a text parameter's text without its
    // first and last character.
    int integer = 0;
    double number = 0.0;
    std::string text;
    // When given: the first value as written, how many values the leaf
    // holds (only the first is read), the leaf as written ("(VOD 2 3)"),
    // and the later leaves of the same name under the root, as written
    // (only the first leaf is read).
    std::string first_value;
    int value_count = 0;
    std::string written;
    std::vector<std::string> ignored_leaves;
};

struct ModelSettings {
    std::string name;                          // the model's name in its sentences, else the root
    const ModelInfo* model = nullptr;          // the row of `name`; null: none of the six
    std::string root;                          // name of the string's root; empty without one
    std::vector<ParameterSetting> parameters;  // in the order of the model's row

    const ParameterSetting* Find(const std::string& name) const;
};

// Reads the settings of the model that wrote the sentences in `unread` (or
// the model the root names).  A parameter that a sentence names keeps its
// default; so does every parameter when the root is not the model's name.
ModelSettings ReadModelSettings(const std::string& parameters,
                                const std::vector<UnreadParameter>& unread);

}  // namespace quillon_host
