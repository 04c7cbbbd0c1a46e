#pragma once

#include <string>
#include <vector>

namespace quillon_host {

// A model that cannot read a parameter from its string keeps the default
// and says so in its AMI_Init message, one sentence per parameter:
//
//   The IBIS-AMI model, <model>, is unable to initialize the parameter
//   <parameter> from the AMI_Init arguments.  The model will use the default
//   setting.
//
// The run still succeeds, so a wrong root, a misspelt value or a broken
// bracket would pass unnoticed among those sentences, which also come for
// every parameter the user left out.  The host compares them with what the
// user's string gives.

struct UnreadParameter {
    std::string model;
    std::string parameter;
};

// Every sentence of the form above in the message, in message order.
std::vector<UnreadParameter> FindUnreadParameters(const std::string& message);

// One line of text (no line end) for each parameter the string gives that
// the model did not read: a leaf that a sentence names (its name spelt alike
// but for the case counts); the model reading only the parameters directly
// under a root of its own name, every leaf elsewhere; for one of the six
// models, a leaf under its root that names none of its parameters; and
// words that stand without brackets of their own.  Each line names the
// model, the parameter, the leaf as written and the root it stands under.
// When the models' parser rejects the string, a first line says why.  Empty
// for a model the host does not know that names no unread parameter.
std::vector<std::string> UnreadGivenParameters(const std::string& parameters,
                                               const std::vector<UnreadParameter>& unread);

}  // namespace quillon_host
