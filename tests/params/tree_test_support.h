#pragma once

// Helpers shared by the tree parser tests: parse a text into an owned tree
// and describe the nodes the parser made in a form a table can state.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "params/tree_parser.h"

namespace params_test {

struct TreeDeleter {
    void operator()(_tagTree* tree) const {
        PTREE owned = tree;
        FreeParsedTree(&owned);
    }
};
using TreePtr = std::unique_ptr<_tagTree, TreeDeleter>;

struct ParseOutcome {
    int result;
    TreePtr tree;
};

// GetParsedTree on a private, modifiable copy of the text.
inline ParseOutcome Parse(const std::string& text) {
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    PTREE tree = nullptr;
    const int result = GetParsedTree(buffer.data(), &tree);
    return ParseOutcome{result, TreePtr(tree)};
}

struct ValueRow {
    std::string text;
    int kind;
    bool operator==(const ValueRow& o) const { return text == o.text && kind == o.kind; }
};

// One node made by the parser, as found in the flat list: its kind, level,
// name, values (leaves) and the flat index of the branch whose children hold
// it (-1: none, which is right for the root and for nodes left out).
struct NodeRow {
    int kind;
    int level;
    std::string name;
    std::vector<ValueRow> values;
    int parent;
    bool operator==(const NodeRow& o) const {
        return kind == o.kind && level == o.level && name == o.name && values == o.values &&
               parent == o.parent;
    }
};

inline NodeRow Branch(int level, const std::string& name, int parent) {
    return NodeRow{kNodeBranch, level, name, {}, parent};
}
inline NodeRow Leaf(int level, const std::string& name, int parent, std::vector<ValueRow> values) {
    return NodeRow{kNodeLeaf, level, name, std::move(values), parent};
}

// The nodes of the flat list in slot order, up to the first slot without a
// record (the parser fills slots from the front).  Parents come from the
// branches' children arrays, which must list their children in text order.
inline std::vector<NodeRow> NodesMade(const _tagTree& tree, std::string* problems) {
    std::vector<NodeRow> rows;
    std::map<const void*, int> indexOf;
    int made = 0;
    while (made < tree.iNodeCount && tree.pNodes[made].pRecord != nullptr) {
        indexOf[tree.pNodes[made].pRecord] = made;
        ++made;
    }
    for (int i = 0; i < made; ++i) {
        const NODE_STRUCT& node = tree.pNodes[i];
        NodeRow row{node.iNodeType, node.iLevel, "", {}, -1};
        if (node.iNodeType == kNodeBranch) {
            row.name = static_cast<const BRANCH_STRUCT*>(node.pRecord)->pName;
        } else {
            const auto* leaf = static_cast<const LEAF_STRUCT*>(node.pRecord);
            row.name = leaf->pName;
            for (int v = 0; v < leaf->iValueCount; ++v) {
                row.values.push_back({leaf->pValues[v].pValue, leaf->pValues[v].iValueType});
            }
        }
        rows.push_back(row);
    }
    for (int i = 0; i < made; ++i) {
        const NODE_STRUCT& node = tree.pNodes[i];
        if (node.iNodeType != kNodeBranch) continue;
        const auto* branch = static_cast<const BRANCH_STRUCT*>(node.pRecord);
        if (branch->iReservedName != 0) *problems += "branch with a reserved-name code; ";
        int previous = i;
        for (int c = 0; c < branch->iChildCount; ++c) {
            const NODE_STRUCT& child = branch->pChildren[c];
            auto found = indexOf.find(child.pRecord);
            if (found == indexOf.end()) {
                *problems += "child record not in the flat list; ";
                continue;
            }
            const int index = found->second;
            if (index <= previous) *problems += "children out of text order; ";
            if (child.iNodeType != tree.pNodes[index].iNodeType ||
                child.iLevel != tree.pNodes[index].iLevel) {
                *problems += "child entry differs from the flat entry; ";
            }
            if (rows[index].parent != -1) *problems += "child of two branches; ";
            rows[index].parent = i;
            previous = index;
        }
    }
    for (int i = made; i < tree.iNodeCount; ++i) {
        if (tree.pNodes[i].pRecord != nullptr) *problems += "record after an empty slot; ";
    }
    return rows;
}

}  // namespace params_test
