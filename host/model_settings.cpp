/*
 * Reads a model's effective parameter values so they can be reported. ReadModelSettings parses the
 * string once with the tree parser, held by a unique_ptr whose deleter calls FreeParsedTree, to
 * find the root and the leaves written directly under it. It reads the values themselves through
 * the models' ParamParser under "Model.Parameter" paths. Each parameter starts at its table
 * default and is read only when the root is the model's name and no unread sentence names it. Leaf
 * details are kept only for a parameter that was read.
 */
#include "host/model_settings.h"

#include <memory>

#include "params/param_parser.h"
#include "params/tree_parser.h"

namespace quillon_host {

namespace {

struct TreeDeleter {
    // FreeParsedTree takes the address of a pointer, so the deleter passes a local copy rather
    // than the pointer the unique_ptr stores.
    void operator()(_tagTree* tree) const {
        PTREE owned = tree;
        FreeParsedTree(&owned);
    }
};

using Tree = std::unique_ptr<_tagTree, TreeDeleter>;

// The tree as the models' parser makes it; null when it rejects the text.
Tree ParseTree(const std::string& parameters) {
    std::vector<char> copy(parameters.begin(), parameters.end());
    copy.push_back('\0');
    PTREE tree = nullptr;
    // Any nonzero result yields a null tree. The settings then find no root, so readable is false
    // and every parameter keeps its default.
    if (GetParsedTree(copy.data(), &tree) != 0) {
        return nullptr;
    }
    return Tree(tree);
}

const BRANCH_STRUCT* RootOf(const Tree& tree) {
    // The root must be the first node and a branch; a text whose first node is a leaf has no root
    // here.
    if (!tree || tree->iNodeCount < 1 || tree->pNodes == nullptr ||
        tree->pNodes[0].iNodeType != kNodeBranch) {
        return nullptr;
    }
    return static_cast<const BRANCH_STRUCT*>(tree->pNodes[0].pRecord);
}

// Null name or value pointers are written as empty text, and values are joined with single blanks,
// as in "(VOD 2 3)".
std::string Written(const LEAF_STRUCT& leaf) {
    std::string text = "(" + std::string(leaf.pName != nullptr ? leaf.pName : "");
    for (int k = 0; k < leaf.iValueCount; ++k) {
        text += " " + std::string(leaf.pValues[k].pValue != nullptr ? leaf.pValues[k].pValue : "");
    }
    return text + ")";
}

bool NamedUnread(const std::vector<UnreadParameter>& unread, const std::string& model,
                 const char* parameter) {
    for (const UnreadParameter& p : unread) {
        if (p.model == model && p.parameter == parameter) {
            return true;
        }
    }
    return false;
}

// The leaves of this name directly under the root, in text order.
std::vector<const LEAF_STRUCT*> LeavesNamed(const BRANCH_STRUCT* root, const char* name) {
    std::vector<const LEAF_STRUCT*> leaves;
    if (root == nullptr || root->pChildren == nullptr) {
        return leaves;
    }
    // Only direct children of the root are searched, so a leaf of the same name inside a
    // sub-branch is not found.
    for (int k = 0; k < root->iChildCount; ++k) {
        const NODE_STRUCT& child = root->pChildren[k];
        if (child.iNodeType != kNodeLeaf || child.pRecord == nullptr) {
            continue;
        }
        const auto* leaf = static_cast<const LEAF_STRUCT*>(child.pRecord);
        if (leaf->pName != nullptr && std::string(leaf->pName) == name) {
            leaves.push_back(leaf);
        }
    }
    return leaves;
}

}  // namespace

// Returns the first entry whose name matches exactly; every entry must have info set, as
// ReadModelSettings ensures.
const ParameterSetting* ModelSettings::Find(const std::string& name) const {
    for (const ParameterSetting& setting : parameters) {
        if (name == setting.info->name) {
            return &setting;
        }
    }
    return nullptr;
}

ModelSettings ReadModelSettings(const std::string& parameters,
                                const std::vector<UnreadParameter>& unread) {
    ModelSettings settings;
    const Tree tree = ParseTree(parameters);
    const BRANCH_STRUCT* root = RootOf(tree);
    if (root != nullptr && root->pName != nullptr) {
        settings.root = root->pName;
    }
    // The model named by the first unread sentence wins over the root; with no sentence, the root
    // names the model.
    settings.name = unread.empty() ? settings.root : unread.front().model;
    const std::string& model = settings.name;
    settings.model = FindModel(model);
    if (settings.model == nullptr) {
        return settings;
    }
    // The model reads only under a root of its own name.
    const bool readable = settings.root == model;
    // ParamParser gets the whole string, and each lookup goes by a path such as "Calvane.EQ".
    QuillonModelBuilder::AMI::ParamParser parser(parameters.c_str());
    for (const ParameterInfo& info : settings.model->parameters) {
        ParameterSetting setting;
        setting.info = &info;
        setting.number = info.default_value;
        // Only an integer parameter's default is a whole number that fits.
        if (info.kind == ParameterKind::kInteger) {
            setting.integer = static_cast<int>(info.default_value);
        }
        if (readable && !NamedUnread(unread, model, info.name)) {
            const std::string path = model + "." + info.name;
            switch (info.kind) {
                case ParameterKind::kInteger:
                    setting.given = parser.GetValue(setting.integer, path.c_str());
                    // From here on, number follows integer whether the value was read or not, so
                    // both fields hold the same value for an integer parameter.
                    setting.number = setting.integer;
                    break;
                case ParameterKind::kReal:
                    setting.given = parser.GetValue(setting.number, path.c_str());
                    break;
                case ParameterKind::kText: {
                    char* text = nullptr;
                    setting.given = parser.GetValue(text, path.c_str());
                    setting.text = text != nullptr ? text : "";
                    // The text comes back as a new[] array that this code frees with delete[]; a
                    // null result becomes an empty string.
                    delete[] text;
                    break;
                }
            }
        }
        const std::vector<const LEAF_STRUCT*> leaves = LeavesNamed(root, info.name);
        // Leaf details are filled only for a parameter that was read and whose first leaf of that
        // name has values. Later leaves of the same name go to ignored_leaves as written.
        if (setting.given && !leaves.empty() && leaves.front()->iValueCount > 0 &&
            leaves.front()->pValues != nullptr) {
            const LEAF_STRUCT& first = *leaves.front();
            setting.first_value = first.pValues[0].pValue != nullptr ? first.pValues[0].pValue : "";
            setting.value_count = first.iValueCount;
            setting.written = Written(first);
            for (std::size_t k = 1; k < leaves.size(); ++k) {
                setting.ignored_leaves.push_back(Written(*leaves[k]));
            }
        }
        settings.parameters.push_back(setting);
    }
    return settings;
}

}  // namespace quillon_host
