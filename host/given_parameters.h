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
// anything but another group is a leaf, its values running to its ")".  A
// "(" among a leaf's values ends the leaf as if its ")" were missing, and
// starts the next group beside it; a ")" with no group open, and the groups
// still open at the end, are let be.  Blanks separate; a double quote runs to
// the next one (or to the end) and hides brackets.

// Where a leaf stands: `depth` groups around it, the outermost named `root`,
// the innermost `parent` (the same group at depth 1; both empty at depth 0).
struct GivenLeaf {
    std::size_t depth = 0;
    std::string root;
    std::string parent;
    std::string name;
    std::string written;  // "(name value ...)", blanks between values made single
};

struct GivenParameters {
    std::string root;               // name of the first group when it is a branch; else empty
    std::vector<GivenLeaf> leaves;  // in text order
};

GivenParameters ScanGivenParameters(const std::string& parameters);

// Why the models' parameter parser rejects the string, as a clause such as
// "its brackets do not pair up (3 '(' and 2 ')')"; empty when it takes it.
std::string ParseFailure(const std::string& parameters);

}  // namespace quillon_host
