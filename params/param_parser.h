#pragma once

#include "params/tree_parser.h"

namespace QuillonModelBuilder {
namespace AMI {

// Typed access to an IBIS-AMI parameter string.  The text is parsed once, in
// the constructor; each GetValue then walks the tree along a dotted path of
// names from the root, such as "Halvern.PRE" (the period is left out after an
// empty name, so under a root with an empty name the path is just "PRE").
// Only a leaf's first value is read.  GetValue writes its output only when it
// answers true, so a caller that pre-sets defaults keeps them for every
// parameter that is missing or of another kind.
class ParamParser {
  public:
    // Parses the text (copied first; null leaves the parser invalid).  The
    // parser owns the tree and releases it when destroyed.
    explicit ParamParser(const char* pParameters);
    ~ParamParser();
    ParamParser(const ParamParser&) = delete;
    ParamParser& operator=(const ParamParser&) = delete;

    // First value of kind integer or floating point, read as strtod reads it
    // in the "C" locale (whatever the process's locale).
    bool GetValue(double& dValue, const char* pPath);
    // The double form truncated toward zero; a value out of the range of int
    // (or not a number) gives -2147483648.
    bool GetValue(int& iValue, const char* pPath);
    // First value of kind boolean ("True" or "False").
    bool GetValue(bool& bValue, const char* pPath);
    // First value of kind string, without its first and last character (the
    // quotes of a quoted value).  pText must be null or hold an array from
    // new[]: that array is released with delete[] and replaced by a new one
    // from new[], which the caller owns.  Left untouched on false.
    bool GetValue(char*& pText, const char* pPath);

    // The leaf at the path, or null.
    const LEAF_STRUCT* GetLeaf(const char* pPath);

    bool m_bIsValid;

  private:
    // Depth-first search, in text order, below the branch whose parent path
    // is pPrefix, for the first leaf whose path equals pPath.
    const LEAF_STRUCT* FindLeafWithName(const BRANCH_STRUCT* pBranch, const char* pPath,
                                        const char* pPrefix);
    // True when the branch's first child is a leaf.
    bool IsParamLeafBranch(const BRANCH_STRUCT* pBranch);

    PTREE m_pOutTree;
};

}  // namespace AMI
}  // namespace QuillonModelBuilder
