// libFuzzer target for the host's checks of a parameter string: the scan of
// what the user gave, the parser's refusal in words, the settings the model
// reads otherwise than written and the rate check.  The string is the
// user's, untrusted as the models take it.
//
// The input up to its first NUL byte is the parameter string; it is checked
// as if each model below had written the sentences of the parameters it
// could not read (every parameter, then none), so both the "read nothing"
// and the "read everything" paths run.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "host/model_table.h"
#include "host/setup_check.h"

namespace {

std::string Sentences(const char* model) {
    std::string message;
    const quillon_host::ModelInfo* info = quillon_host::FindModel(model);
    for (const quillon_host::ParameterInfo& parameter : info->parameters) {
        message += std::string("The IBIS-AMI model, ") + model +
                   ", is unable to initialize the parameter " + parameter.name +
                   " from the AMI_Init arguments.  The model will use the default setting. ";
    }
    return message;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const std::string parameters(bytes, strnlen(bytes, size));
    static const std::string kMessages[] = {"", Sentences("Halvern"), Sentences("Calvane"),
                                            Sentences("Ostrel")};
    for (const std::string& message : kMessages) {
        const quillon_host::SetupCheck check =
            quillon_host::CheckSetup(parameters, message, 1e-12, 1e-10);
        for (const std::string& line : check.lines) {
            if (line.empty()) __builtin_trap();
        }
    }
    return 0;
}
