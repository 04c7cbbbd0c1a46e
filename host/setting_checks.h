#pragma once

#include <string>
#include <vector>

#include "host/model_settings.h"

namespace quillon_host {

// The settings of one of the six models that it runs otherwise than the
// string reads at a glance, or that make it fail: one line of text (no line
// end) for each of
// - a parameter given twice: the model reads the first leaf;
// - a leaf with several values: the model reads the first;
// - a whole-number parameter written as another number: the model
//   truncates it toward zero (the most negative int when it does not fit);
// - an enable other than 0 or 1: what the model makes of it;
// - a text parameter without its double quotes: the model drops the first
//   and the last character all the same;
// - a selector that names no input of its multiplexer (Halvern's
//   pre-emphasis stage among them): every AMI_GetWave call fails.
// Empty for a model the host does not know.
std::vector<std::string> CheckSettings(const ModelSettings& settings);

}  // namespace quillon_host
