#include "params/tree_parser.h"

#include <limits.h>
#include <stddef.h>
#include <string.h>

#include "params/classic_number.h"
#include "params/cmn.h"

// Result codes of GetParsedTree and ScanForNodes.
enum {
    kParseOk = 0,
    kParseUnbalanced = 1,
    kParseNoOpening = 2,
    kParseBadRoot = 3,
    kParseNoMemory = 4,
    kParseAboveRoot = 5,
    kParseStrayClosing = 6,
    kParseTooManyNodes = 7,
    kParseBadName = 8
};

// Value and child arrays grow by exactly one entry per element up to this
// many entries, as the records promise; beyond it they grow by doubling, so
// that a hostile text with a huge number of values or children costs linear
// time instead of one copy of the whole array per element.  The capacity is
// a function of the count alone, so no record needs a capacity field.
static const int kExactGrowthLimit = 64;

static int s_Capacity(int iCount) {
    if (iCount <= kExactGrowthLimit) return iCount;
    int iCapacity = kExactGrowthLimit;
    while (iCapacity < iCount) {
        if (iCapacity > INT_MAX / 2) return INT_MAX;
        iCapacity *= 2;
    }
    return iCapacity;
}

// Makes room for entry number iCount (0-based) in an array of entries of
// entrySize bytes that holds iCount of them: CMN_malloc for the first,
// CMN_realloc when the capacity is reached.  *ppGrown receives the array to
// use.  On failure the old array is untouched and still belongs to its
// owner, who releases it with the rest of the record.
static int s_GrowForAppend(void* pArray, int iCount, size_t entrySize, void** ppGrown) {
    *ppGrown = pArray;
    if (iCount >= INT_MAX) return 0;
    const int iNeeded = s_Capacity(iCount + 1);
    if (iCount > 0 && iNeeded == s_Capacity(iCount)) return 1;
    if ((size_t)iNeeded > (size_t)-1 / entrySize) return 0;
    void* pBlock = pArray;
    const int bOk = iCount == 0 ? CMN_malloc(&pBlock, (size_t)iNeeded * entrySize)
                                : CMN_realloc(&pBlock, (size_t)iNeeded * entrySize);
    if (!bOk) return 0;
    *ppGrown = pBlock;
    return 1;
}

// Releases a block held in a typed pointer and nulls the pointer; a null
// pointer is left alone (CMN_freeSetNull refuses a null slot).
template <class T>
static void s_Release(T*& pBlock) {
    if (pBlock == NULL) return;
    void* pSlot = (void*)pBlock;
    pBlock = NULL;
    CMN_freeSetNull(&pSlot);
}

template <class T>
static T* s_Allocate(size_t size) {
    void* pBlock = NULL;
    if (!CMN_malloc(&pBlock, size)) return NULL;
    return (T*)pBlock;
}

// Heap copy of [pBegin, pEnd); null when the span is too long for the
// memory functions' int count or the block cannot be had.
static char* s_CopySpan(const char* pBegin, const char* pEnd) {
    const ptrdiff_t length = pEnd - pBegin;
    if (length < 0 || length > INT_MAX - 1) return NULL;
    return CMN_StrMakeN(pBegin, (int)length);
}

// Skips a whole run of blanks.  CMN_EatWhitespace stops on the 121st blank
// of a run; a parameter string may hold longer runs, and they mean the same
// as a single blank, so the skip is repeated until a non-blank shows up.
static void s_SkipBlanks(char** ppCursor) {
    do {
        CMN_EatWhitespace(ppCursor);
    } while (**ppCursor != '\0' && CMN_IsWhitespace(**ppCursor));
}

static int s_ReservedName(const char* pName) {
    static const char* const kNames[] = {"Usage",   "Type",        "Format",
                                         "Default", "Description", "Labels"};
    for (int i = 0; i < (int)(sizeof(kNames) / sizeof(kNames[0])); ++i) {
        if (strcmp(pName, kNames[i]) == 0) return i + 1;
    }
    return 0;
}

// Sets the keyword code of a string value whose whole text is a keyword;
// leaves iStringType as it is otherwise.
static void s_setStringType(VALUE_STRUCT* pEntry, const char* pText) {
    static const char* const kKeywords[] = {
        "In",        "Out",   "Info",  "InOut",    "Float",      "Integer", "String",
        "Boolean",   "Tap",   "UI",    "Value",    "Range",      "List",    "Corner",
        "Increment", "Steps", "Table", "Gaussian", "Dual-Dirac", "DjRj"};
    for (int i = 0; i < (int)(sizeof(kKeywords) / sizeof(kKeywords[0])); ++i) {
        if (strcmp(pText, kKeywords[i]) == 0) {
            pEntry->iStringType = i;
            return;
        }
    }
}

static void s_FreeLeaf(LEAF_STRUCT* pLeaf) {
    for (int i = 0; i < pLeaf->iValueCount; ++i) s_Release(pLeaf->pValues[i].pValue);
    s_Release(pLeaf->pValues);
    s_Release(pLeaf->pName);
    s_Release(pLeaf);
}

static void s_FreeBranch(BRANCH_STRUCT* pBranch) {
    s_Release(pBranch->pName);
    s_Release(pBranch->pChildren);
    s_Release(pBranch);
}

// Appends the value [pBegin, pEnd) to the leaf.  iValueCount always counts
// the complete entries, so a failure leaves a leaf FreeParsedTree can release.
static int s_AppendValue(LEAF_STRUCT* pLeaf, const char* pBegin, const char* pEnd) {
    void* pGrown = NULL;
    const int bGrown =
        s_GrowForAppend(pLeaf->pValues, pLeaf->iValueCount, sizeof(VALUE_STRUCT), &pGrown);
    pLeaf->pValues = (VALUE_STRUCT*)pGrown;
    if (!bGrown) return 0;
    char* pText = s_CopySpan(pBegin, pEnd);
    if (pText == NULL) return 0;
    VALUE_STRUCT* pEntry = &pLeaf->pValues[pLeaf->iValueCount];
    pEntry->pValue = pText;
    pEntry->iStringType = -1;
    pEntry->iValueType = GetValueType(pText);
    if (pEntry->iValueType == kValueString) s_setStringType(pEntry, pText);
    ++pLeaf->iValueCount;
    return 1;
}

extern "C" {

int ISValidBuffer(const char* pText, int* piCount) {
    if (piCount != NULL) *piCount = 0;
    if (pText == NULL) return 1;
    size_t opening = 0;
    size_t closing = 0;
    int bInQuotes = 0;
    for (const char* p = pText; *p != '\0'; ++p) {
        if (*p == '"') {
            bInQuotes = !bInQuotes;
        } else if (!bInQuotes) {
            if (*p == '(') ++opening;
            if (*p == ')') ++closing;
        }
    }
    // A count the int cannot hold is refused like an unbalanced text.
    if (opening != closing || opening > (size_t)INT_MAX) return 0;
    if (piCount != NULL) *piCount = (int)opening;
    return 1;
}

int GetValueType(char* pValue) {
    if (pValue == NULL || pValue[0] == '\0') return kValueNone;
    if (pValue[0] == '"') return kValueString;
    // Numbers read as in the "C" locale, whatever locale the host runs in.
    char* pEnd = NULL;
    (void)QuillonModelBuilder::AMI::ClassicStrtol(pValue, &pEnd);
    if (*pEnd == '\0') return kValueInteger;
    (void)QuillonModelBuilder::AMI::ClassicStrtod(pValue, &pEnd);
    if (*pEnd == '\0') return kValueFloat;
    if (strcmp(pValue, "True") == 0 || strcmp(pValue, "False") == 0) return kValueBoolean;
    return kValueString;
}

}  // extern "C"

namespace {

// The scanner's state, shared by its parts.  The level counter rises by 2
// for every branch (its opening parenthesis and its decision to be a branch)
// and by 1 for a leaf's opening parenthesis; inside a branch of level k it
// stands at 2k, so a node's level is the counter (plus 1 for a leaf) / 2.
struct Scanner {
    NODE_STRUCT* pNodes;
    int iSlots;
    int iMade = 0;
    int iPass = 0;
    // Wider than int: it rises with every pass, which a text of a few
    // gigabytes could push past INT_MAX.
    long long iLevel = 0;
    char* pPassStart;
};

// The level of a node from the level counter (plus 1 for a leaf).
int s_NodeLevel(long long iCounter) {
    const long long iLevel = iCounter / 2;
    return iLevel > INT_MAX ? INT_MAX : (int)iLevel;
}

// How reading a value list ended.
enum class LeafEnd { kNextPass, kScanOver, kResult };

// Reads the value list of the leaf in slot s.iMade, starting at p.
// iE is the level counter plus 1 when the leaf was found.  On kResult the
// code is in *piResult.
LeafEnd s_ReadValues(Scanner& s, LEAF_STRUCT* pLeaf, char* p, long long iE, int* piResult) {
    char* pValue = p;
    char* pValueEnd = NULL;
    bool bBlank = false;
    for (;;) {
        const char c = *p;
        if (c == '\0') {
            // The pending value is dropped; the next pass reads it again as
            // the start of a name.
            s.iLevel = iE;
            ++s.iMade;
            ++s.iPass;
            s.pPassStart = pValue;
            return LeafEnd::kNextPass;
        }
        if (c == '(') {
            // A group among the values: the leaf is discarded with the group.
            // Its slot keeps its kind and level but no record, and the next
            // node made takes the slot.
            s_FreeLeaf(pLeaf);
            s.pNodes[s.iMade].pRecord = NULL;
            int iDepth = 2;
            ++p;
            while (iDepth > 0) {
                if (*p == '\0') return LeafEnd::kScanOver;
                if (*p == '(') {
                    ++iDepth;
                } else if (*p == ')') {
                    --iDepth;
                } else if (*p == '"') {
                    char* pQuote = strchr(p + 1, '"');
                    if (pQuote == NULL) return LeafEnd::kScanOver;
                    p = pQuote;
                }
                ++p;
            }
            while (*p != '\0' && CMN_IsWhitespace(*p)) ++p;
            if (iE == 1) {
                *piResult = kParseStrayClosing;
                return LeafEnd::kResult;
            }
            --s.iLevel;
            ++s.iPass;
            s.pPassStart = p;
            return LeafEnd::kNextPass;
        }
        if (c == ')') {
            char* pEnd = p;
            while (pEnd > pValue && CMN_IsWhitespace(pEnd[-1])) --pEnd;
            if (!s_AppendValue(pLeaf, pValue, pEnd)) {
                *piResult = kParseNoMemory;
                return LeafEnd::kResult;
            }
            ++p;
            s_SkipBlanks(&p);
            if (iE == 1) {
                *piResult = kParseStrayClosing;
                return LeafEnd::kResult;
            }
            --s.iLevel;
            ++s.iMade;
            ++s.iPass;
            s.pPassStart = p;
            return LeafEnd::kNextPass;
        }
        if (CMN_IsWhitespace(c)) {
            if (!bBlank) {
                pValueEnd = p;
                bBlank = true;
            }
            ++p;
        } else if (bBlank) {
            // The first character after blanks ends the pending value and
            // starts the next one; it is read again as part of that one.
            if (!s_AppendValue(pLeaf, pValue, pValueEnd)) {
                *piResult = kParseNoMemory;
                return LeafEnd::kResult;
            }
            pValue = p;
            pValueEnd = NULL;
            bBlank = false;
        } else if (c == '"') {
            // A quoted span: what came before the quote in the same value is
            // dropped.  An unclosed quote runs to the end of the text.
            pValue = p;
            char* pQuote = strchr(p + 1, '"');
            p = pQuote != NULL ? pQuote + 1 : p + strlen(p);
        } else {
            ++p;
        }
    }
}

}  // namespace

extern "C" {

int ScanForNodes(char* pText, NODE_STRUCT** ppNodes, int* piCount) {
    if (pText == NULL || ppNodes == NULL || *ppNodes == NULL || piCount == NULL) return kParseOk;
    Scanner s;
    s.pNodes = *ppNodes;
    s.iSlots = *piCount;
    s.pPassStart = pText;
    if (s.iSlots <= 0) return kParseOk;

    while (s.iPass < s.iSlots) {
        // A pass starts at an opening parenthesis or where the last one left off.
        char* p = s.pPassStart;
        if (*p == '(') {
            ++s.iLevel;
            ++p;
            s_SkipBlanks(&p);
        }
        char* pNameStart = p;
        char* pNameEnd = NULL;
        bool bBlank = false;
        bool bStartMoved = false;

        // Reading a name: blanks are stepped over one by one, the first one
        // marks the name's end.
        bool bNextPass = false;
        while (!bNextPass) {
            const char c = *p;
            if (c == '\0') {
                ++s.iPass;
                // A pass that started where the next one starts and met no
                // closing parenthesis reads the same characters the same way
                // again: every remaining pass would end here without a node,
                // so they are settled at once instead of re-read one by one.
                if (!bStartMoved) s.iPass = s.iSlots;
                bNextPass = true;
            } else if (c == '(') {
                // A group follows the name: a branch.
                ++s.iLevel;
                if (s.iMade == s.iSlots) return kParseTooManyNodes;
                char* pEnd = pNameEnd != NULL ? pNameEnd : p;
                if (pEnd < pNameStart) return kParseBadName;
                BRANCH_STRUCT* pBranch = s_Allocate<BRANCH_STRUCT>(sizeof(BRANCH_STRUCT));
                if (pBranch == NULL) return kParseNoMemory;
                NODE_STRUCT* pSlot = &s.pNodes[s.iMade];
                pSlot->iNodeType = kNodeBranch;
                pSlot->iLevel = s_NodeLevel(s.iLevel);
                pSlot->pRecord = pBranch;
                pBranch->pName = s_CopySpan(pNameStart, pEnd);
                if (pBranch->pName == NULL) return kParseNoMemory;
                ++s.iMade;
                ++s.iPass;
                s.pPassStart = p;
                bNextPass = true;
            } else if (c == ')') {
                // A closing parenthesis while reading a name: the end of a
                // branch, or of a group holding only a name (no node).
                ++p;
                s_SkipBlanks(&p);
                if (s.iLevel <= 1 || s.iPass == 0) return kParseStrayClosing;
                --s.iPass;
                s.pPassStart = p;
                bStartMoved = true;
                if (*p == '(') {
                    ++p;
                    --s.iLevel;
                } else {
                    s.iLevel -= 2;
                }
                s_SkipBlanks(&p);
                pNameStart = p;
            } else if (CMN_IsWhitespace(c)) {
                if (pNameEnd == NULL) pNameEnd = p;
                bBlank = true;
                ++p;
            } else if (bBlank) {
                // A character after blanks: a leaf, and this character
                // begins its first value.
                const long long iE = s.iLevel + 1;
                if (s.iMade == s.iSlots) return kParseTooManyNodes;
                if (pNameEnd < pNameStart) return kParseBadName;
                LEAF_STRUCT* pLeaf = s_Allocate<LEAF_STRUCT>(sizeof(LEAF_STRUCT));
                if (pLeaf == NULL) return kParseNoMemory;
                NODE_STRUCT* pSlot = &s.pNodes[s.iMade];
                pSlot->iNodeType = kNodeLeaf;
                pSlot->iLevel = s_NodeLevel(iE);
                pSlot->pRecord = pLeaf;
                pLeaf->pName = s_CopySpan(pNameStart, pNameEnd);
                if (pLeaf->pName == NULL) return kParseNoMemory;
                pLeaf->iReservedName = s_ReservedName(pLeaf->pName);
                int iResult = kParseOk;
                switch (s_ReadValues(s, pLeaf, p, iE, &iResult)) {
                    case LeafEnd::kNextPass:
                        bNextPass = true;
                        break;
                    case LeafEnd::kScanOver:
                        // The text ended inside a discarded group: no
                        // further node can be made.
                        s.iPass = s.iSlots;
                        bNextPass = true;
                        break;
                    case LeafEnd::kResult:
                        return iResult;
                }
            } else {
                ++p;
            }
        }
    }

    // The count handed back is the number of nodes made.
    if (s.iMade < *piCount) *piCount = s.iMade;
    return kParseOk;
}

void FreeParsedTree(PTREE* ppTree) {
    if (ppTree == NULL || *ppTree == NULL) return;
    PTREE pTree = *ppTree;
    if (pTree->pNodes != NULL) {
        for (int i = 0; i < pTree->iNodeCount; ++i) {
            NODE_STRUCT* pSlot = &pTree->pNodes[i];
            if (pSlot->pRecord == NULL) continue;
            if (pSlot->iNodeType == kNodeBranch) {
                s_FreeBranch((BRANCH_STRUCT*)pSlot->pRecord);
            } else {
                s_FreeLeaf((LEAF_STRUCT*)pSlot->pRecord);
            }
            pSlot->pRecord = NULL;
        }
        s_Release(pTree->pNodes);
    }
    s_Release(pTree);
    *ppTree = NULL;
}

}  // extern "C"

// Links the iMade nodes into their parents'
// children arrays.  Returns 0, or 3, 4 or 5.
static int s_LinkNodes(NODE_STRUCT* pNodes, int iMade) {
    int iMaxLevel = 0;
    for (int i = 0; i < iMade; ++i) {
        if (pNodes[i].iLevel > iMaxLevel) iMaxLevel = pNodes[i].iLevel;
    }
    // The stack holds branches of strictly rising level above its bottom
    // entry, so one entry per level 0..iMaxLevel is room enough.
    const size_t stackEntries = (size_t)iMaxLevel + 1;
    NODE_STRUCT* pStack = s_Allocate<NODE_STRUCT>(stackEntries * sizeof(NODE_STRUCT));
    if (pStack == NULL) return kParseOk;  // hand the tree out unlinked

    int iResult = kParseOk;
    int iTop = 0;
    int iFirst = 0;
    if (pNodes[0].iNodeType == kNodeBranch) {
        pStack[0] = pNodes[0];  // the root
        iFirst = 1;
    }  // else the bottom stays the zero-filled entry: level 0, no record
    for (int i = iFirst; i < iMade; ++i) {
        const NODE_STRUCT node = pNodes[i];
        while (iTop > 0 && pStack[iTop].iLevel >= node.iLevel) --iTop;
        if (pStack[iTop].iLevel >= node.iLevel) {  // the bottom would have to go
            iResult = kParseAboveRoot;
            break;
        }
        if (pStack[iTop].pRecord == NULL) {
            iResult = kParseBadRoot;
            break;
        }
        if (node.iLevel - 1 != pStack[iTop].iLevel) continue;  // left out of the tree
        BRANCH_STRUCT* pParent = (BRANCH_STRUCT*)pStack[iTop].pRecord;
        void* pGrown = NULL;
        const int bGrown =
            s_GrowForAppend(pParent->pChildren, pParent->iChildCount, sizeof(NODE_STRUCT), &pGrown);
        pParent->pChildren = (NODE_STRUCT*)pGrown;
        if (!bGrown) {
            iResult = kParseNoMemory;
            break;
        }
        pParent->pChildren[pParent->iChildCount++] = node;
        if (node.iNodeType == kNodeBranch) {
            if ((size_t)iTop + 1 >= stackEntries) {  // cannot happen; never write past
                iResult = kParseBadRoot;
                break;
            }
            pStack[++iTop] = node;
        }
    }
    s_Release(pStack);
    return iResult;
}

extern "C" int GetParsedTree(char* pText, PTREE* ppTree) {
    if (pText == NULL || ppTree == NULL) return kParseBadRoot;
    char* pCursor = pText;
    s_SkipBlanks(&pCursor);
    if (*pCursor != '(') return kParseNoOpening;
    int iSlots = 0;
    if (!ISValidBuffer(pCursor, &iSlots)) return kParseUnbalanced;

    PTREE pTree = s_Allocate<_tagTree>(sizeof(_tagTree));
    if (pTree == NULL) return kParseNoMemory;
    pTree->pNodes = s_Allocate<NODE_STRUCT>((size_t)iSlots * sizeof(NODE_STRUCT));
    if (pTree->pNodes == NULL) {
        s_Release(pTree);
        return kParseNoMemory;
    }
    pTree->iNodeCount = iSlots;

    // The scanner works on its own copy; without one the tree is handed out
    // with every slot empty.
    char* pCopy = CMN_StrMake(pCursor);
    if (pCopy == NULL) {
        *ppTree = pTree;
        return kParseOk;
    }

    int iMade = iSlots;
    int iResult = ScanForNodes(pCopy, &pTree->pNodes, &iMade);
    s_Release(pCopy);
    if (iResult == kParseOk && iMade > 0) iResult = s_LinkNodes(pTree->pNodes, iMade);
    if (iResult != kParseOk) {
        FreeParsedTree(&pTree);
        return iResult;
    }
    *ppTree = pTree;
    return kParseOk;
}
