#pragma once

// Coded message log.  A message is named by its code; its text comes from the
// table errorLogTable, is formatted with the caller's arguments into a buffer
// of 2,208 characters (longer messages are cut there) and written as one line,
// prefixed with its level, to the log stream (standard output).  In the system
// it reports only running out of memory: 1906 (CMN_malloc), 1907
// (CMN_realloc) and 1908 (CMN_StrMake).
//
// The state is process-wide and unguarded; it changes only when a message is
// posted.

#ifdef __cplusplus
extern "C" {
#endif

// One row of errorLogTable: a code and its printf-style text.  The table is
// sorted by ascending code and searched by binary search.
typedef struct _tagErrorLogEntry {
    int iCode;
    const char* pText;
} ERROR_LOG_ENTRY;

extern const ERROR_LOG_ENTRY errorLogTable[];

// When set (the default), caution messages are dropped.
extern int gbSuppressCautions;
// When set (the default), lines carry the plain level prefix ("ERROR - ");
// when clear, the coded prefix ("E1906 - ").
extern int gbOldStyleErrors;

// Post the message of the code at level program bug (ERRLOG_BugNew) or error
// (ERRLOG_ErrorNew), with the arguments its text expects.  A code the table
// does not hold posts "Error code doesn't exist." at level info with code 0.
// Returns the row index when the level is suppressed, otherwise the number of
// characters written.
int ERRLOG_BugNew(int iCode, ...);
int ERRLOG_ErrorNew(int iCode, ...);

#ifdef __cplusplus
}
#endif
