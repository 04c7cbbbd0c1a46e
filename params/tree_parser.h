#pragma once

// Parser of the IBIS-AMI parameter string, a parenthesised tree such as
//
//   (Halvern (PRE 1) (Corner "Typ") (BitRate 1e10))
//
// into a tree of records.  A group whose name is followed by a blank and a
// value is a leaf; a group whose name is followed by another group is a
// branch.  Values are separated by blanks; a value in double quotes may hold
// blanks and parentheses and is stored with its quotes.
//
// Ownership: the flat node list pNodes owns every branch and leaf record,
// and each record owns its name, its value texts and its arrays.  A branch's
// pChildren holds copies of its children's node entries, so the child
// records are shared with the flat list, never owned twice.  FreeParsedTree
// releases all of it.
//
// The text is untrusted: any text, of any length, gives one of the result
// codes below without reading past its terminator.  The parser keeps no
// state between calls.

#ifdef __cplusplus
extern "C" {
#endif

// Node kinds (iNodeType).
enum { kNodeBranch = 0, kNodeLeaf = 1 };

// Value kinds (iValueType), see GetValueType.
enum { kValueNone = -1, kValueString = 0, kValueInteger = 1, kValueBoolean = 2, kValueFloat = 3 };

// One value of a leaf, exactly as written (a quoted value keeps its quotes).
typedef struct _tagValueStruct {
    char* pValue;
    int iValueType;   // value kind
    int iStringType;  // keyword code of a bare keyword string value, else -1
} VALUE_STRUCT;

// One slot of the flat node list or of a branch's children.  pRecord points
// to a BRANCH_STRUCT (kind 0) or a LEAF_STRUCT (kind 1); it is null in a slot
// that holds no node.  The root branch has level 1, its children level 2.
typedef struct _tagNodeStruct {
    int iNodeType;
    int iLevel;
    void* pRecord;
} NODE_STRUCT;

typedef struct _tagBranchStruct {
    char* pName;
    NODE_STRUCT* pChildren;  // copies of the children's entries, in text order
    int iChildCount;
    int iReservedName;  // always 0 for a branch
} BRANCH_STRUCT;

typedef struct _tagLeafStruct {
    char* pName;
    VALUE_STRUCT* pValues;  // the values in text order
    int iValueCount;
    int iReservedName;  // 1 Usage, 2 Type, 3 Format, 4 Default, 5 Description, 6 Labels, else 0
} LEAF_STRUCT;

// The parsed tree.  iNodeCount is the number of slots (opening parentheses
// outside double quotes), not the number of nodes made: walkers skip slots
// without a record.
typedef struct _tagTree {
    NODE_STRUCT* pNodes;
    int iNodeCount;
} * PTREE;

// Parses the text into a new tree stored in *ppTree (owned by the caller,
// released with FreeParsedTree).  The text is only read.  Result:
//   0 success (also a tree with fewer or no nodes when a copy or the linking
//     stack cannot be allocated, or when the text yields no node)
//   1 opening and closing parentheses outside double quotes differ in number
//   2 the first non-blank character is not an opening parenthesis
//   3 null text or result pointer; the first node is a leaf of level 1 or
//     more; a node's parent on the linking stack has no record
//   4 a record, name, value, array or the tree itself cannot be allocated
//   5 a node lies at the root's level or above it (a second top-level group)
//   6 a closing parenthesis where a name is expected at the outermost level
//   7 more nodes than slots
//   8 a name's end lies before its start
// On a non-zero result nothing is left allocated and *ppTree is unchanged.
int GetParsedTree(char* pText, PTREE* ppTree);

// The scanner behind GetParsedTree: fills the zero-filled array of *piCount
// slots from the text (which starts with an opening parenthesis).  Returns 0,
// 4, 6, 7 or 8; on 0 *piCount is lowered to the number of nodes made.
int ScanForNodes(char* pText, NODE_STRUCT** ppNodes, int* piCount);

// 1 when the opening and closing parentheses outside double quotes are equal
// in number (also for a null or empty text), storing the opening count in
// *piCount (may be null); 0 otherwise, storing 0.  A double quote toggles
// "inside quotes"; there is no escape character.
int ISValidBuffer(const char* pText, int* piCount);

// Value kind of one value text: -1 null or empty, 0 string (quoted, or any
// other bare word), 1 integer (strtol base 10 takes the whole text), 3
// floating point (strtod takes the whole text), 2 exactly "True" or "False".
// Both conversions read as in the "C" locale, whatever the process's locale.
int GetValueType(char* pValue);

// Releases the tree and sets *ppTree to null; null pointers do nothing.
void FreeParsedTree(PTREE* ppTree);

#ifdef __cplusplus
}
#endif
