#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quillon_host {

// What a user's parameter string gives, read to name it back to the user,
// not to run a model with: a string the models' parser rejects (a bracket
// left open, one too many) is read as far as it makes sense, so the host can
// still say which parameters the user meant to set.
//
// The scan: a group is "(" NAME ...; a group whose name is followed by
// anything but another group is a leaf, its values running to its ")", but
// for an outermost group named after one of the six models (or `model`),
// which is always the root: words in it that stand outside any group of
// their own are bare words.  A "(" among a leaf's values ends the leaf as if
// its ")" were missing, and starts the next group beside it; a ")" with no
// group open, and the groups still open at the end, are let be.  Blanks
// separate; a double quote runs to the next one (or to the end) and hides
// brackets.

// Where a leaf or bare words stand: `depth` groups around them, the
// outermost named `root`, the innermost `parent` (the same group at depth 1;
// both empty at depth 0).
struct GivenPlace {
    std::size_t depth = 0;
    std::string root;
    std::string parent;
};

struct GivenLeaf : GivenPlace {
    std::string name;
    std::string written;  // "(name value ...)", blanks between values made single
};

// A run of words outside any group of their own, as "EQ 5".
struct BareWords : GivenPlace {
    std::string words;
};

struct GivenParameters {
    std::string root;               // name of the first group when it is a branch; else empty
    std::vector<GivenLeaf> leaves;  // in text order
    std::vector<BareWords> bare;    // in text order
};

GivenParameters ScanGivenParameters(const std::string& parameters, const std::string& model = "");

// Why the models' parameter parser rejects the string, in words, as one or
// more clauses such as "a ')' is missing (3 '(' but 2 ')')"; empty when it
// takes it.  `model` is the name of the model the string is for, when known.
std::string ParseFailure(const std::string& parameters, const std::string& model = "");

}  // namespace quillon_host
