#include "params/param_parser.h"

#include <string.h>
#include <strings.h>

#include <vector>

#include "params/classic_number.h"

namespace QuillonModelBuilder {
namespace AMI {

namespace {

const LEAF_STRUCT* FirstValueLeaf(const LEAF_STRUCT* pLeaf) {
    return pLeaf != nullptr && pLeaf->iValueCount > 0 && pLeaf->pValues != nullptr ? pLeaf
                                                                                   : nullptr;
}

const char* NameOf(const char* pName) { return pName != nullptr ? pName : ""; }

// The path of a branch or leaf below a parent whose path is the first
// parentLength characters of pPath: the parent's path, a period and the name,
// or the name alone when the parent's path is empty.  True when that path is
// again the start of pPath; *pLength then receives its length.
bool ExtendsPath(const char* pPath, size_t parentLength, const char* pName, size_t* pLength) {
    const size_t nameLength = strlen(pName);
    size_t start = parentLength;
    if (parentLength > 0) {
        if (pPath[parentLength] != '.') return false;
        ++start;
    }
    if (strncmp(pPath + start, pName, nameLength) != 0) return false;
    *pLength = start + nameLength;
    return true;
}

}  // namespace

ParamParser::ParamParser(const char* pParameters) : m_bIsValid(false), m_pOutTree(nullptr) {
    if (pParameters == nullptr) return;
    // The tree parser takes a modifiable text; it gets a private copy.
    const size_t length = strlen(pParameters);
    char* pCopy = new char[length + 1];
    memcpy(pCopy, pParameters, length + 1);
    PTREE pTree = nullptr;
    const int iResult = GetParsedTree(pCopy, &pTree);
    delete[] pCopy;
    if (iResult == 0) {
        m_pOutTree = pTree;
        m_bIsValid = true;
    }
}

ParamParser::~ParamParser() {
    if (m_pOutTree != nullptr) FreeParsedTree(&m_pOutTree);
}

bool ParamParser::GetValue(double& dValue, const char* pPath) {
    const LEAF_STRUCT* pLeaf = FirstValueLeaf(GetLeaf(pPath));
    if (pLeaf == nullptr) return false;
    const VALUE_STRUCT& value = pLeaf->pValues[0];
    if (value.iValueType != kValueInteger && value.iValueType != kValueFloat) return false;
    dValue = ClassicStrtod(value.pValue, nullptr);
    return true;
}

bool ParamParser::GetValue(int& iValue, const char* pPath) {
    double dValue = 0.0;
    if (!GetValue(dValue, pPath)) return false;
    // Only a double whose truncation fits in an int converts; the rest (and
    // NaN, which fails both comparisons) gives the most negative int.
    if (dValue > -2147483649.0 && dValue < 2147483648.0) {
        iValue = static_cast<int>(dValue);
    } else {
        iValue = -2147483647 - 1;
    }
    return true;
}

bool ParamParser::GetValue(bool& bValue, const char* pPath) {
    const LEAF_STRUCT* pLeaf = FirstValueLeaf(GetLeaf(pPath));
    if (pLeaf == nullptr || pLeaf->pValues[0].iValueType != kValueBoolean) return false;
    bValue = strcasecmp(pLeaf->pValues[0].pValue, "true") == 0;
    return true;
}

bool ParamParser::GetValue(char*& pText, const char* pPath) {
    const LEAF_STRUCT* pLeaf = FirstValueLeaf(GetLeaf(pPath));
    if (pLeaf == nullptr || pLeaf->pValues[0].iValueType != kValueString) return false;
    const char* pValue = pLeaf->pValues[0].pValue;
    // Without the first and the last character; a one-character text has
    // nothing between them and gives an empty text (one array element for
    // the terminator).
    const size_t length = strlen(pValue);
    const size_t inner = length >= 2 ? length - 2 : 0;
    char* pNew = new char[inner + 1];
    memcpy(pNew, pValue + 1, inner);
    pNew[inner] = '\0';
    delete[] pText;
    pText = pNew;
    return true;
}

const LEAF_STRUCT* ParamParser::GetLeaf(const char* pPath) {
    if (!m_bIsValid || m_pOutTree == nullptr || m_pOutTree->pNodes == nullptr ||
        m_pOutTree->iNodeCount < 1 || pPath == nullptr) {
        return nullptr;
    }
    const NODE_STRUCT& root = m_pOutTree->pNodes[0];
    // A tree handed out unlinked may start with a leaf; only a branch roots a
    // search.
    if (root.pRecord == nullptr || root.iNodeType != kNodeBranch) return nullptr;
    return FindLeafWithName(static_cast<const BRANCH_STRUCT*>(root.pRecord), pPath, "");
}

// Every path below a branch starts with the branch's own path, so a branch
// whose path is not the start of the sought path is not entered: each branch
// on the way is represented by the length of the sought path it matches.  The
// walk keeps its own stack, so a deeply nested text cannot exhaust the call
// stack, and builds no path strings.
const LEAF_STRUCT* ParamParser::FindLeafWithName(const BRANCH_STRUCT* pBranch, const char* pPath,
                                                 const char* pPrefix) {
    if (pBranch == nullptr || pBranch->iChildCount < 1 || pPath == nullptr) return nullptr;
    const char* pStartPrefix = NameOf(pPrefix);
    const size_t prefixLength = strlen(pStartPrefix);
    if (strncmp(pPath, pStartPrefix, prefixLength) != 0) return nullptr;

    struct Frame {
        const BRANCH_STRUCT* pBranch;
        size_t pathLength;
        int iNextChild;
    };
    std::vector<Frame> stack;
    size_t rootLength = 0;
    if (!ExtendsPath(pPath, prefixLength, NameOf(pBranch->pName), &rootLength)) return nullptr;
    stack.push_back({pBranch, rootLength, 0});

    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.iNextChild >= frame.pBranch->iChildCount) {
            stack.pop_back();
            continue;
        }
        const NODE_STRUCT& child = frame.pBranch->pChildren[frame.iNextChild++];
        if (child.pRecord == nullptr) continue;
        const size_t parentLength = frame.pathLength;
        if (child.iNodeType == kNodeLeaf) {
            const LEAF_STRUCT* pLeaf = static_cast<const LEAF_STRUCT*>(child.pRecord);
            size_t leafLength = 0;
            if (ExtendsPath(pPath, parentLength, NameOf(pLeaf->pName), &leafLength) &&
                pPath[leafLength] == '\0') {
                return pLeaf;
            }
        } else {
            const BRANCH_STRUCT* pChild = static_cast<const BRANCH_STRUCT*>(child.pRecord);
            size_t childLength = 0;
            if (pChild->iChildCount > 0 &&
                ExtendsPath(pPath, parentLength, NameOf(pChild->pName), &childLength)) {
                stack.push_back({pChild, childLength, 0});  // frame is not used after this
            }
        }
    }
    return nullptr;
}

bool ParamParser::IsParamLeafBranch(const BRANCH_STRUCT* pBranch) {
    return pBranch != nullptr && pBranch->iChildCount > 0 && pBranch->pChildren != nullptr &&
           pBranch->pChildren[0].iNodeType == kNodeLeaf;
}

}  // namespace AMI
}  // namespace QuillonModelBuilder
