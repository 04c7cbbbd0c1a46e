/*
 * Reads a parameter string two ways to build error messages. ScanGivenParameters splits the text
 * into tokens and walks them with a stack of open group names, sorting each group into the root, a
 * leaf or bare words, and it carries on past brackets that do not balance. ParseFailure first asks
 * the models' tree parser whether it takes the string. Only on a refusal does it call Reasons,
 * which counts quotes and brackets over the raw characters and then reuses ScanGivenParameters to
 * spot a root holding bare words or an outermost leaf. The clauses are joined with "; ", and the
 * parser's result code is put into words only when no clause applies.
 */
#include "host/given_parameters.h"

#include <cstddef>

#include "host/model_table.h"
#include "params/tree_parser.h"

namespace quillon_host {

namespace {

// These four characters are the only separators, both here and in Reasons; any other control
// character counts as part of a word.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Splits the text into "(", ")" and words; a word is a run of anything but
// blanks and brackets, where a double quote carries it on to the next quote.
std::vector<std::string> Tokens(const std::string& text) {
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (IsBlank(c)) {
            ++i;
        } else if (c == '(' || c == ')') {
            tokens.emplace_back(1, c);
            ++i;
        } else {
            const std::size_t begin = i;
            // A word stops at a blank or a bracket, but a quote inside it first jumps to its
            // closing quote, so "\"a b\"" and x"(y)" each stay one token.
            while (i < text.size() && !IsBlank(text[i]) && text[i] != '(' && text[i] != ')') {
                if (text[i] == '"') {
                    const std::size_t quote = text.find('"', i + 1);
                    // An unclosed quote swallows the rest of the text into this one word, so no
                    // bracket after it becomes a token: "(A \"x (B 1)" gives "(", "A" and "\"x (B
                    // 1)".
                    i = quote == std::string::npos ? text.size() : quote + 1;
                } else {
                    ++i;
                }
            }
            tokens.push_back(text.substr(begin, i - begin));
        }
    }
    return tokens;
}

bool IsBracket(const std::string& token) { return token == "(" || token == ")"; }

}  // namespace

GivenParameters ScanGivenParameters(const std::string& parameters, const std::string& model) {
    GivenParameters given;
    const std::vector<std::string> tokens = Tokens(parameters);
    std::vector<std::string> open;  // names of the branches open around the current point
    // Only the first "(" of the text can set given.root or be taken as a model root; any later
    // group, even one at depth 0, is judged by its contents alone.
    bool root_seen = false;
    std::size_t t = 0;
    // Takes a snapshot of the stack for a new leaf or run of bare words: inside "(Calvane (Sub (X
    // 1" the leaf X gets depth 2, root Calvane and parent Sub.
    const auto here = [&open]() {
        GivenPlace place;
        place.depth = open.size();
        if (!open.empty()) {
            place.root = open.front();
            place.parent = open.back();
        }
        return place;
    };
    const auto is_word = [&tokens, &t]() { return t < tokens.size() && !IsBracket(tokens[t]); };
    while (t < tokens.size()) {
        // A ")" with nothing open is skipped, so the scan carries on past a surplus bracket.
        if (tokens[t] == ")") {
            if (!open.empty()) {
                open.pop_back();
            }
            ++t;
            continue;
        }
        if (tokens[t] != "(") {
            // Words outside any group of their own: nothing the models read.
            BareWords bare;
            static_cast<GivenPlace&>(bare) = here();
            // Consecutive words are joined with single blanks up to the next bracket or the end,
            // so "EQ   5" becomes "EQ 5".
            while (is_word()) {
                bare.words += (bare.words.empty() ? "" : " ") + tokens[t++];
            }
            given.bare.push_back(bare);
            continue;
        }
        ++t;
        std::string name;
        // A "(" followed directly by a bracket or by the end leaves the name empty, and such a
        // group can only become a branch.
        if (is_word()) {
            name = tokens[t++];
        }
        const bool first_group = !root_seen;
        root_seen = true;
        // "(Calvane EQ 5)" is a root whose parameter lacks its brackets,
        // not a parameter named Calvane.
        const bool model_root =
            first_group && (FindModel(name) != nullptr || (!model.empty() && name == model));
        // A group is a leaf when a word follows its name. A following "(", ")" or the end makes it
        // a branch: "(Sub)" is pushed here and popped at once by its ")".
        if (!model_root && is_word()) {
            GivenLeaf leaf;
            static_cast<GivenPlace&>(leaf) = here();
            leaf.name = name;
            leaf.written = "(" + name;
            while (is_word()) {
                leaf.written += " " + tokens[t++];
            }
            leaf.written += ")";
            given.leaves.push_back(leaf);
            // Only a ")" is consumed here; a "(" is left for the loop, which opens the next group
            // at the same depth.
            if (t < tokens.size() && tokens[t] == ")") {
                ++t;
            }
            continue;
        }
        // Only the first group gets here with first_group true. A first group that became a leaf
        // leaves given.root empty, and Reasons relies on that to report an outermost single
        // parameter.
        if (first_group) {
            given.root = name;
        }
        open.push_back(name);
    }
    return given;
}

namespace {

constexpr std::size_t kShownChars = 24;  // of the text around a place in the string

// Returns up to 24 characters from at, adding "..." only when more text follows; both callers pass
// an index inside the text.
std::string Excerpt(const std::string& text, std::size_t at) {
    std::string excerpt = text.substr(at, kShownChars);
    return at + kShownChars < text.size() ? excerpt + "..." : excerpt;
}

// Positions shown to the user count from 1, so index 4 becomes "character 5".
std::string Character(std::size_t at) { return "character " + std::to_string(at + 1); }

// The reasons a reader can see, in the order that matters to the fix: a
// quote left open hides everything after it, so the brackets after it are
// not counted.
std::vector<std::string> Reasons(const std::string& text, const std::string& model) {
    std::vector<std::string> reasons;
    std::size_t open_quote = std::string::npos;
    std::size_t opening = 0;
    std::size_t closing = 0;
    // Tracks the nesting depth of the raw scan; a surplus ")" never drives it below zero and is
    // recorded in stray instead.
    std::size_t depth = 0;
    std::size_t stray = std::string::npos;   // first ")" that closes no group
    std::size_t second = std::string::npos;  // a second outermost group
    std::size_t empty = std::string::npos;   // a group of a name only, or nothing
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A closed quote is skipped whole, so brackets inside it are neither counted nor nested.
        // An unclosed quote stops the scan and leaves the counts partial, which is why only the
        // quote clause is returned then.
        if (c == '"') {
            const std::size_t end = text.find('"', i + 1);
            if (end == std::string::npos) {
                open_quote = i;
                break;
            }
            i = end;
        } else if (c == '(') {
            ++opening;
            // The first "(" at depth 0 after an earlier "(" marks a second outermost group: in "(A
            // (B 1)) (C 2)" this is index 10, shown as character 11.
            if (depth == 0 && opening > 1 && second == std::string::npos) {
                second = i;
            }
            ++depth;
            // "(" NAME? ")" with nothing else inside.
            std::size_t j = i + 1;
            while (j < text.size() && IsBlank(text[j])) ++j;
            while (j < text.size() && !IsBlank(text[j]) && text[j] != '(' && text[j] != ')' &&
                   text[j] != '"') {
                ++j;
            }
            while (j < text.size() && IsBlank(text[j])) ++j;
            // The look-ahead has skipped blanks, at most one word (stopping at a quote) and blanks
            // again. A ")" there means a group such as "(EQ)" or "()", and only the first such
            // group is kept.
            if (j < text.size() && text[j] == ')' && empty == std::string::npos) {
                empty = i;
            }
        } else if (c == ')') {
            ++closing;
            if (depth == 0) {
                if (stray == std::string::npos) stray = i;
            } else {
                --depth;
            }
        }
    }
    if (open_quote != std::string::npos) {
        reasons.push_back("the double quote at " + Character(open_quote) + " is never closed, so " +
                          Excerpt(text, open_quote) + " is all one text");
        return reasons;
    }
    const std::string counts =
        " (" + std::to_string(opening) + " '(' but " + std::to_string(closing) + " ')')";
    if (opening > closing) {
        const std::size_t missing = opening - closing;
        reasons.push_back(
            (missing == 1 ? "a ')' is missing" : std::to_string(missing) + " ')' are missing") +
            counts);
    } else if (opening < closing) {
        const std::size_t extra = closing - opening;
        // With more ")" than "(", at least one ")" met depth 0, so stray is surely set for this
        // clause.
        reasons.push_back((extra == 1 ? "it has a ')' too many"
                                      : "it has " + std::to_string(extra) + " ')' too many") +
                          counts + ": the one at " + Character(stray) + " closes no group");
    } else if (stray != std::string::npos) {
        reasons.push_back("the ')' at " + Character(stray) + " closes no group");
    }
    // Finds the first non-blank character, using the same blanks as IsBlank.
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && text[first] != '(') {
        reasons.push_back("it does not start with '('");
    }
    // Scans the text again by tokens with the same model, so a first group named after a known
    // model counts as a root even when its parameters lack brackets.
    const GivenParameters given = ScanGivenParameters(text, model);
    for (const BareWords& bare : given.bare) {
        // Only bare words directly inside the root are reported, and only the first run of them:
        // "(Calvane EQ 5)" gets the suggestion "(Calvane (EQ 5))".
        if (bare.depth == 1 && bare.root == given.root && !given.root.empty()) {
            reasons.push_back("the root '" + given.root + "' holds '" + bare.words +
                              "' without brackets; write each parameter in brackets of its own, "
                              "as in (" +
                              given.root + " (" + bare.words + "))");
            break;
        }
    }
    // Applies when the first leaf stands at depth 0 with no root, meaning the first group had
    // values right after its name: "(EQ 5)" gets this clause.
    if (!given.leaves.empty() && given.leaves.front().depth == 0 && given.root.empty() &&
        first != std::string::npos && text[first] == '(') {
        reasons.push_back("its outermost group " + given.leaves.front().written +
                          " is a single parameter, not a root around the parameters named "
                          "after the model");
    }
    if (empty != std::string::npos) {
        // The find always reaches the ")" the look-ahead saw, because no ")" lies between them.
        // The test empty == first tells a root at the very start, "()" or "(Calvane)", apart from
        // an inner "(EQ)".
        std::size_t end = text.find(')', empty);
        const std::string group = text.substr(empty, end - empty + 1);
        reasons.push_back(empty == first ? "its root " + group + " holds no parameters"
                                         : "its group " + group + " holds no value");
    }
    // A second outermost group is reported only when no ")" closed nothing.
    if (second != std::string::npos && stray == std::string::npos) {
        reasons.push_back("a second outermost group starts at " + Character(second) + ", " +
                          Excerpt(text, second) + "; all parameters go inside the one root");
    }
    return reasons;
}

}  // namespace

std::string ParseFailure(const std::string& parameters, const std::string& model) {
    // The parser is handed a writable, zero-terminated buffer, so the text is copied into one.
    std::vector<char> copy(parameters.begin(), parameters.end());
    copy.push_back('\0');
    PTREE tree = nullptr;
    const int result = GetParsedTree(copy.data(), &tree);
    // The tree is freed at once; only the result code is used.
    FreeParsedTree(&tree);
    if (result == 0) {
        return "";
    }
    std::string failure;
    for (const std::string& reason : Reasons(parameters, model)) {
        failure += (failure.empty() ? "" : "; ") + reason;
    }
    if (!failure.empty()) {
        return failure;
    }
    // What the host's own reading finds nothing wrong with: the parser's
    // reasons in words.
    switch (result) {
        case 4:
            return "the parser ran out of memory reading it";
        case 7:
        case 8:
            return "the parser cannot take its groups apart";
        default:
            return "its groups do not nest as a root around its parameters";
    }
}

}  // namespace quillon_host
