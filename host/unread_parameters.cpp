/*
 * Scans the model's AMI_Init message for its fixed "unable to initialize" sentences and sets them
 * against the parameter string. FindUnreadParameters pulls the model and parameter out of each
 * sentence. UnreadGivenParameters takes the model from the first sentence, or from the string's
 * root when there is none. It then warns about leaves the model did not read, leaves under its
 * root that it has no parameter for, and bare words. A set of names keeps each parameter to one
 * line.
 */
#include "host/unread_parameters.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <set>

#include "host/given_parameters.h"
#include "host/model_table.h"

namespace quillon_host {

namespace {

const char kSentenceStart[] = "The IBIS-AMI model, ";
const char kBeforeParameter[] = ", is unable to initialize the parameter ";
const char kSentenceEnd[] =
    " from the AMI_Init arguments.  The model will use the default setting.";

// Compares byte by byte with std::tolower; the unsigned char casts keep bytes above 127 from
// becoming negative arguments.
bool SameButForCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

constexpr std::size_t kShownChars = 60;  // keeps a warning on one readable line

std::string Shown(const std::string& text) {
    return text.size() > kShownChars ? text.substr(0, kShownChars) + "..." : text;
}

// At depth 3 or more, only the root and the direct parent are shown, each shortened on its own:
// root R and parent P give "under 'R...P'".
std::string Where(const GivenPlace& leaf) {
    switch (leaf.depth) {
        case 0:
            return "outside any root";
        case 1:
            return "under the root '" + Shown(leaf.root) + "'";
        case 2:
            return "under '" + Shown(leaf.root + "." + leaf.parent) + "'";
        default:
            return "under '" + Shown(leaf.root) + "..." + Shown(leaf.parent) + "'";
    }
}

}  // namespace

std::vector<UnreadParameter> FindUnreadParameters(const std::string& message) {
    std::vector<UnreadParameter> unread;
    std::size_t at = message.find(kSentenceStart);
    while (at != std::string::npos) {
        // sizeof minus one is each piece's length without its NUL.
        const std::size_t model_begin = at + sizeof kSentenceStart - 1;
        const std::size_t model_end = message.find(kBeforeParameter, model_begin);
        const std::size_t parameter_begin =
            model_end == std::string::npos ? model_end : model_end + sizeof kBeforeParameter - 1;
        const std::size_t parameter_end = parameter_begin == std::string::npos
                                              ? parameter_begin
                                              : message.find(kSentenceEnd, parameter_begin);
        // Searching from model_begin cannot find the current sentence start again.
        const std::size_t next = message.find(kSentenceStart, model_begin);
        // Each part must lie within this sentence, before the next one starts.
        if (parameter_end != std::string::npos && parameter_end < next) {
            // A parameter holding a blank is not a single name, so that sentence is skipped; an
            // empty model or parameter is skipped too.
            const std::string model = message.substr(model_begin, model_end - model_begin);
            const std::string parameter =
                message.substr(parameter_begin, parameter_end - parameter_begin);
            if (!model.empty() && !parameter.empty() && parameter.find(' ') == std::string::npos) {
                unread.push_back(UnreadParameter{model, parameter});
            }
        }
        at = next;
    }
    return unread;
}

std::vector<std::string> UnreadGivenParameters(const std::string& parameters,
                                               const std::vector<UnreadParameter>& unread) {
    std::vector<std::string> lines;
    const std::string model =
        unread.empty() ? ScanGivenParameters(parameters).root : unread.front().model;
    const ModelInfo* info = FindModel(model);
    // A model the host does not know that names nothing unread gives no
    // ground to judge the string by.
    if (unread.empty() && info == nullptr) {
        return lines;
    }
    const GivenParameters given = ScanGivenParameters(parameters, model);
    const std::string failure = ParseFailure(parameters, model);
    // An empty or all-blank string is not blamed for a parse failure.
    if (!failure.empty() && parameters.find_first_not_of(" \t\r\n") != std::string::npos) {
        lines.push_back("the models' parameter parser rejects the --params string: " + failure);
    }
    std::set<std::string> named;  // parameters a line was written for
    for (const GivenLeaf& leaf : given.leaves) {
        std::string parameter;
        for (const UnreadParameter& p : unread) {
            // Only the first case-insensitive match among this model's sentences is kept, in the
            // model's own spelling.
            if (p.model == model && parameter.empty() && SameButForCase(p.parameter, leaf.name)) {
                parameter = p.parameter;
            }
        }
        const bool under_own_root = leaf.depth == 1 && leaf.root == model;
        std::string why;
        // A leaf not directly under the model's own root is never read, so it is reported even
        // without a sentence naming it.
        if (parameter.empty() && !under_own_root) {
            parameter = leaf.name;
        } else if (parameter.empty() && info != nullptr &&
                   FindParameter(*info, leaf.name) == nullptr) {
            // The leaf sits directly under the root, yet a known model has no such name, so the
            // line lists the names it does read.
            parameter = leaf.name;
            why = ": " + model + " has no such parameter (it reads " + ParameterNames(*info) + ")";
        }
        // An empty parameter here means the model read the leaf; a name already reported, for
        // example one given twice, is skipped.
        if (parameter.empty() || !named.insert(parameter).second) {
            continue;
        }
        lines.push_back(model + " did not read " + Shown(parameter) + ", given as " +
                        Shown(leaf.written) + " " + Where(leaf) + why);
    }
    for (const BareWords& bare : given.bare) {
        // Words before or around a string the parser rejects are that
        // string's fault, which the first line names.
        if (bare.depth == 0 && !failure.empty()) {
            continue;
        }
        // Bare words deeper in the tree are reported even when the parser rejects the string.
        lines.push_back(model + " did not read '" + Shown(bare.words) +
                        "', written without brackets of its own " + Where(bare));
    }
    return lines;
}

}  // namespace quillon_host
