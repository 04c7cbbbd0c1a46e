#pragma once

// Memory, string-copy and blank-skipping functions of the parameter parser.
//
// Allocations go into pointer slots: the functions take the address of the
// caller's pointer and write the new block (or null) into it.  A failed
// allocation is reported through the coded message log (codes 1906, 1907,
// 1908 on standard output) and returned as 0 or null; nothing here stops the
// process on a failed allocation.  A broken precondition (null slot, size 0,
// freeing a null slot, null cursor) is a programming error: it prints
// "<file>:<line>:assertion failed." to standard output and aborts.  The tree
// parser never breaks one, whatever text it is given.

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// When set, CMN_EatWhitespace skips a run of blanks of any length; when clear
// (the default) it skips at most 120 blanks in one call.
extern int gbAllowAnyLineLength;

// Zero-filled block of size bytes into *ppSlot.  Returns 1, or 0 with *ppSlot
// null after posting code 1906 with the size.
int CMN_malloc(void** ppSlot, size_t size);

// Resizes the block in *ppSlot.  Returns 1, or 0 with *ppSlot null after
// posting code 1907 with the size.  On failure the old block is left as it
// was and still belongs to the caller: pass a copy of the pointer when the
// old block must still be released.
int CMN_realloc(void** ppSlot, size_t size);

// Releases the block in *ppSlot and sets the slot to null.
void CMN_freeSetNull(void** ppSlot);

// Moves *ppCursor past the blanks at it, stopping at the first non-blank
// character or the terminator.  With gbAllowAnyLineLength clear one call
// skips at most 120 blanks and leaves the cursor on the 121st blank of a
// longer run; a caller that wants the whole run calls it again while the
// cursor sits on a blank.
void CMN_EatWhitespace(char** ppCursor);

// Non-zero when the character, taken as a signed char, is a blank (the C
// library's white-space class); characters with the high bit set are never
// blanks.
int CMN_IsWhitespace(int iChar);

// Heap copy of the text (length plus terminator, from CMN_malloc); null for a
// null text.  A failed allocation posts 1906 and then 1908 and gives null.
char* CMN_StrMake(const char* pText);

// Zero-filled block of n + 1 characters holding at most the first n
// characters of the text and a terminator at position n; null when the block
// cannot be had, or for a null text or a negative n.  Posts nothing.
char* CMN_StrMakeN(const char* pText, int n);

#ifdef __cplusplus
}
#endif
