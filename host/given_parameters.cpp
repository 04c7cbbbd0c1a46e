#include "host/given_parameters.h"

#include <cstddef>

#include "params/tree_parser.h"

namespace quillon_host {

namespace {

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
            while (i < text.size() && !IsBlank(text[i]) && text[i] != '(' && text[i] != ')') {
                if (text[i] == '"') {
                    const std::size_t quote = text.find('"', i + 1);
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

GivenParameters ScanGivenParameters(const std::string& parameters) {
    GivenParameters given;
    const std::vector<std::string> tokens = Tokens(parameters);
    std::vector<std::string> open;  // names of the branches open around the current point
    bool root_seen = false;
    std::size_t t = 0;
    while (t < tokens.size()) {
        if (tokens[t] == ")") {
            if (!open.empty()) {
                open.pop_back();
            }
            ++t;
            continue;
        }
        if (tokens[t] != "(") {
            ++t;  // a word outside any leaf: nothing the models would read
            continue;
        }
        ++t;
        std::string name;
        if (t < tokens.size() && !IsBracket(tokens[t])) {
            name = tokens[t++];
        }
        const bool first_group = !root_seen;
        root_seen = true;
        if (t < tokens.size() && !IsBracket(tokens[t])) {
            GivenLeaf leaf;
            leaf.depth = open.size();
            if (!open.empty()) {
                leaf.root = open.front();
                leaf.parent = open.back();
            }
            leaf.name = name;
            leaf.written = "(" + name;
            while (t < tokens.size() && !IsBracket(tokens[t])) {
                leaf.written += " " + tokens[t++];
            }
            leaf.written += ")";
            given.leaves.push_back(leaf);
            if (t < tokens.size() && tokens[t] == ")") {
                ++t;
            }
            continue;
        }
        if (first_group) {
            given.root = name;
        }
        open.push_back(name);
    }
    return given;
}

std::string ParseFailure(const std::string& parameters) {
    std::vector<char> copy(parameters.begin(), parameters.end());
    copy.push_back('\0');
    PTREE tree = nullptr;
    const int result = GetParsedTree(copy.data(), &tree);
    FreeParsedTree(&tree);
    switch (result) {
        case 0:
            return "";
        case 1: {
            std::size_t opening = 0;
            std::size_t closing = 0;
            bool quoted = false;
            for (const char c : parameters) {
                quoted = quoted != (c == '"');
                opening += !quoted && c == '(';
                closing += !quoted && c == ')';
            }
            return "its brackets do not pair up (" + std::to_string(opening) + " '(' and " +
                   std::to_string(closing) + " ')')";
        }
        case 2:
            return "it does not start with '('";
        case 3:
            return "its outermost group is a single parameter, not a root around the parameters";
        case 5:
            return "it holds more than one outermost group";
        default:
            return "the models' parameter parser rejects it (result " + std::to_string(result) +
                   ")";
    }
}

}  // namespace quillon_host
