// libFuzzer target for the parameter string parser.
//
// The input up to its first NUL byte is the parameter string; what follows
// that byte, split at line ends, is a list of dotted paths to look up, so the
// fuzzer controls both.  Every input is parsed twice: with GetParsedTree,
// whose tree is then checked for consistency, and with ParamParser, which is
// asked for fixed paths, the input's own paths and the paths of the leaves it
// found, in all four value forms.  Any inconsistency aborts, which libFuzzer
// reports like a crash.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "params/param_parser.h"
#include "params/tree_parser.h"

using QuillonModelBuilder::AMI::ParamParser;

namespace {

// Bounds on the paths built from a tree, so that one input costs little.
constexpr size_t kMaxTreePaths = 256;
constexpr int kMaxPathDepth = 64;

void Require(bool condition) {
    if (!condition) abort();
}

// Checks what the records promise: every slot up to the first empty one
// holds a record, none after it; names and values are non-null; kinds are
// known; each branch's children are records of the flat list at its level
// plus one, listed in text order.
void CheckTree(const _tagTree& tree) {
    Require(tree.iNodeCount >= 1 && tree.pNodes != nullptr);
    int made = 0;
    while (made < tree.iNodeCount && tree.pNodes[made].pRecord != nullptr) ++made;
    for (int i = made; i < tree.iNodeCount; ++i) Require(tree.pNodes[i].pRecord == nullptr);
    for (int i = 0; i < made; ++i) {
        const NODE_STRUCT& node = tree.pNodes[i];
        Require(node.iLevel >= 0);
        if (node.iNodeType == kNodeLeaf) {
            const auto* leaf = static_cast<const LEAF_STRUCT*>(node.pRecord);
            Require(leaf->pName != nullptr && leaf->iValueCount >= 0);
            Require(leaf->iReservedName >= 0 && leaf->iReservedName <= 6);
            for (int v = 0; v < leaf->iValueCount; ++v) {
                const VALUE_STRUCT& value = leaf->pValues[v];
                Require(value.pValue != nullptr);
                Require(value.iValueType >= -1 && value.iValueType <= 3);
                Require(value.iStringType >= -1 && value.iStringType <= 19);
                Require(value.iStringType == -1 || value.iValueType == kValueString);
            }
            continue;
        }
        Require(node.iNodeType == kNodeBranch);
        const auto* branch = static_cast<const BRANCH_STRUCT*>(node.pRecord);
        Require(branch->pName != nullptr && branch->iChildCount >= 0 && branch->iReservedName == 0);
        int previous = i;
        for (int c = 0; c < branch->iChildCount; ++c) {
            const NODE_STRUCT& child = branch->pChildren[c];
            Require(child.iLevel == node.iLevel + 1);
            int index = previous + 1;
            while (index < made && tree.pNodes[index].pRecord != child.pRecord) ++index;
            Require(index < made);
            Require(tree.pNodes[index].iNodeType == child.iNodeType);
            previous = index;
        }
    }
}

// Dotted paths of the leaves reachable from the root, built the way the
// lookup joins names.
void CollectPaths(const BRANCH_STRUCT* branch, const std::string& branchPath, int depth,
                  std::vector<std::string>* paths) {
    if (depth > kMaxPathDepth) return;
    for (int c = 0; c < branch->iChildCount && paths->size() < kMaxTreePaths; ++c) {
        const NODE_STRUCT& child = branch->pChildren[c];
        if (child.pRecord == nullptr) continue;
        const char* name = child.iNodeType == kNodeLeaf
                               ? static_cast<const LEAF_STRUCT*>(child.pRecord)->pName
                               : static_cast<const BRANCH_STRUCT*>(child.pRecord)->pName;
        const std::string path = branchPath.empty() ? name : branchPath + "." + name;
        if (child.iNodeType == kNodeLeaf) {
            paths->push_back(path);
        } else {
            CollectPaths(static_cast<const BRANCH_STRUCT*>(child.pRecord), path, depth + 1, paths);
        }
    }
}

void LookUp(ParamParser& parser, const std::string& path, bool mustFind) {
    const LEAF_STRUCT* leaf = parser.GetLeaf(path.c_str());
    Require(!mustFind || leaf != nullptr);
    Require(leaf == nullptr || parser.m_bIsValid);

    double d = 0.0;
    const bool foundDouble = parser.GetValue(d, path.c_str());
    int i = 0;
    Require(parser.GetValue(i, path.c_str()) == foundDouble);
    bool b = false;
    const bool foundBool = parser.GetValue(b, path.c_str());
    char* text = nullptr;
    const bool foundText = parser.GetValue(text, path.c_str());
    Require(!(foundDouble && foundBool) && !(foundDouble && foundText) &&
            !(foundBool && foundText));
    if (foundText) {
        const size_t length = strlen(leaf->pValues[0].pValue);
        Require(strlen(text) == (length >= 2 ? length - 2 : 0));
    }
    delete[] text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const size_t textLength = strnlen(bytes, size);

    // An exact-size heap copy: a read past the terminator is caught.
    std::unique_ptr<char[]> text(new char[textLength + 1]);
    memcpy(text.get(), bytes, textLength);
    text[textLength] = '\0';

    PTREE tree = nullptr;
    const int result = GetParsedTree(text.get(), &tree);
    Require(result >= 0 && result <= 8);
    Require((result == 0) == (tree != nullptr));
    Require(memcmp(text.get(), bytes, textLength) == 0);  // the text is only read
    std::vector<std::string> paths = {
        "Halvern.PRE", "Halvern.Corner", "Calvane.EQ", "Calvane.Corner", "", ".", "a", "r.a"};
    size_t treePaths = 0;
    if (tree != nullptr) {
        CheckTree(*tree);
        const NODE_STRUCT& root = tree->pNodes[0];
        if (root.pRecord != nullptr && root.iNodeType == kNodeBranch) {
            const auto* branch = static_cast<const BRANCH_STRUCT*>(root.pRecord);
            CollectPaths(branch, branch->pName, 0, &paths);
            treePaths = paths.size() - 8;
        }
        FreeParsedTree(&tree);
        Require(tree == nullptr);
    }

    // Paths after the first NUL byte, one per line.
    if (textLength < size) {
        std::string rest(bytes + textLength + 1, size - textLength - 1);
        size_t start = 0;
        while (start <= rest.size()) {
            size_t end = rest.find('\n', start);
            if (end == std::string::npos) end = rest.size();
            paths.push_back(rest.substr(start, end - start).c_str());  // up to any NUL
            start = end + 1;
        }
    }

    ParamParser parser(text.get());
    Require(parser.m_bIsValid == (result == 0));
    for (size_t p = 0; p < paths.size(); ++p) {
        const bool fromTree = p >= 8 && p < 8 + treePaths;
        LookUp(parser, paths[p], fromTree);
    }
    return 0;
}
