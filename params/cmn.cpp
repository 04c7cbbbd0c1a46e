#include "params/cmn.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "params/errlog.h"

// The file name alone, so that messages do not carry the build machine's
// directory layout.
#ifdef __FILE_NAME__
#define CMN_SOURCE_FILE __FILE_NAME__
#else
#define CMN_SOURCE_FILE __FILE__
#endif

// Largest number of blanks one CMN_EatWhitespace call skips while
// gbAllowAnyLineLength is clear.
static const int kMaxBlankRun = 120;

extern "C" {

int gbAllowAnyLineLength = 0;

// A broken precondition: a programming error of the caller, never a property
// of the input.  Reports the place and ends the process at once.
static void s_AssertionFailed(const char* pFile, int iLine) {
    printf("%s:%d:assertion failed.\n", pFile, iLine);
    fflush(stdout);
    abort();
}

#define CMN_ASSERT(condition)                                           \
    do {                                                                \
        if (!(condition)) s_AssertionFailed(CMN_SOURCE_FILE, __LINE__); \
    } while (0)

int CMN_malloc(void** ppSlot, size_t size) {
    CMN_ASSERT(ppSlot != NULL);
    CMN_ASSERT(size != 0);
    *ppSlot = calloc(size, 1);
    if (*ppSlot == NULL) {
        ERRLOG_ErrorNew(1906, (unsigned int)size);
        return 0;
    }
    return 1;
}

int CMN_realloc(void** ppSlot, size_t size) {
    CMN_ASSERT(ppSlot != NULL);
    CMN_ASSERT(size != 0);
    *ppSlot = realloc(*ppSlot, size);
    if (*ppSlot == NULL) {
        ERRLOG_ErrorNew(1907, (unsigned int)size);
        return 0;
    }
    return 1;
}

void CMN_freeSetNull(void** ppSlot) {
    CMN_ASSERT(ppSlot != NULL);
    CMN_ASSERT(*ppSlot != NULL);
    free(*ppSlot);
    *ppSlot = NULL;
}

void CMN_EatWhitespace(char** ppCursor) {
    CMN_ASSERT(ppCursor != NULL);
    char* p = *ppCursor;
    if (p == NULL) return;
    int iSkipped = 0;
    while (*p != '\0' && CMN_IsWhitespace(*p)) {
        // The 121st blank of a run: stop on it and leave the rest of the
        // run to the caller (see the header).
        if (!gbAllowAnyLineLength && iSkipped == kMaxBlankRun) break;
        ++p;
        ++iSkipped;
    }
    *ppCursor = p;
}

int CMN_IsWhitespace(int iChar) {
    // isspace is defined only for EOF and unsigned char values; a negative
    // signed char (a byte with the high bit set) is no blank in any case the
    // system meets, so it is answered here without calling isspace.
    const signed char c = (signed char)iChar;
    if (c < 0) return 0;
    return isspace((unsigned char)c) != 0;
}

char* CMN_StrMake(const char* pText) {
    if (pText == NULL) return NULL;
    const size_t length = strlen(pText);
    void* pBlock = NULL;
    if (!CMN_malloc(&pBlock, length + 1)) {
        ERRLOG_BugNew(1908, CMN_SOURCE_FILE, __LINE__);
        return NULL;
    }
    memcpy(pBlock, pText, length + 1);
    return (char*)pBlock;
}

char* CMN_StrMakeN(const char* pText, int n) {
    if (pText == NULL || n < 0) return NULL;
    char* pBlock = (char*)calloc((size_t)n + 1, 1);
    if (pBlock == NULL) return NULL;
    // At most n characters, stopping at the text's own terminator; the
    // block is zero-filled, so position n already holds the terminator.
    for (int i = 0; i < n && pText[i] != '\0'; ++i) pBlock[i] = pText[i];
    return pBlock;
}

}  // extern "C"
