#include "params/errlog.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "params/parse.h"

// Size of the buffer a message is formatted into, terminator included.
static const size_t kMessageBufferSize = 2208;

// Message types: the level of a line; the odd ones up to 9 carry the input
// line number.
enum {
    kTypeBug = 0,
    kTypeBugLine = 1,
    kTypeError = 2,
    kTypeErrorLine = 3,
    kTypeWarning = 4,
    kTypeWarningLine = 5,
    kTypeCaution = 6,
    kTypeCautionLine = 7,
    kTypeNote = 8,
    kTypeNoteLine = 9,
    kTypeInfo = 10
};

extern "C" {

const ERROR_LOG_ENTRY errorLogTable[] = {
    {0, "Error code doesn't exist."},
    {1906, "Memory allocation failed.  This request %u.\n"},
    {1907, "Memory reallocation failed.  This request %u.\n"},
    {1908, "Unable to Allocate Memory: %s %d"},
};

int gbSuppressCautions = 1;
int gbOldStyleErrors = 1;

}  // extern "C"

static const int kErrorLogTableRows = (int)(sizeof(errorLogTable) / sizeof(errorLogTable[0]));

static FILE* gpLogFile = NULL;
static unsigned long gulBug_cnt = 0;
static unsigned long gulError_cnt = 0;
static unsigned long gulWarn_cnt = 0;
static unsigned long gulCaution_cnt = 0;
static int gbSuppressBugs = 0;
static int gbSuppressErrors = 0;
// Nothing in the system posts warnings; the flag is kept with its siblings.
[[maybe_unused]] static int gbSuppressWarns = 0;

// How one message type is printed: its counter (null for none), its plain
// and coded one-line and wrapped formats (null where the type has none) and
// the inclusive range of message lengths that takes the wrapped form.  The
// lower bound is 80 minus the length of the plain prefix, the line number
// counted as four characters.
struct LineFormat {
    unsigned long* pCounter;
    int bLineNumber;
    const char* pPlain;
    const char* pPlainWrapped;
    const char* pCoded;
    const char* pCodedWrapped;
    size_t wrapLow;
    size_t wrapHigh;
};

static const LineFormat kLineFormats[] = {
    {&gulBug_cnt, 0, "PROGRAM BUG - %s\n", NULL, "B%04d - %s\n", NULL, 1, 0},
    {&gulBug_cnt, 1, "PROGRAM BUG (line %*lu) - %s\n", NULL, "B%04d (line %*lu) - %s\n", NULL, 1,
     0},
    {&gulError_cnt, 0, "ERROR - %s\n", "ERROR -\n    %s\n", "E%04d - %s\n", "E%04d -\n    %s\n", 72,
     75},
    {&gulError_cnt, 1, "ERROR (line %*lu) - %s\n", "ERROR (line %*lu) -\n    %s\n",
     "E%04d (line %*lu) - %s\n", "E%04d (line %*lu) -\n    %s\n", 60, 75},
    {&gulWarn_cnt, 0, "WARNING - %s\n", "WARNING -\n    %s\n", "W%04d - %s\n", "W%04d -\n    %s\n",
     70, 75},
    {&gulWarn_cnt, 1, "WARNING (line %*lu) - %s\n", "WARNING (line %*lu) -\n    %s\n",
     "W%04d (line %*lu) - %s\n", "W%04d (line %*lu) -\n    %s\n", 58, 75},
    {&gulCaution_cnt, 0, "CAUTION - %s\n", "CAUTION -\n    %s\n", "C%04d - %s\n",
     "C%04d -\n    %s\n", 70, 75},
    {&gulCaution_cnt, 1, "CAUTION (line %*lu) - %s\n", "CAUTION (line %*lu) -\n    %s\n",
     "C%04d (line %*lu) - %s\n", "C%04d (line %*lu) -\n    %s\n", 58, 75},
    {NULL, 0, "NOTE - %s\n", "NOTE -\n    %s\n", "N%04d - %s\n", "N%04d -\n    %s\n", 73, 75},
    {NULL, 1, "NOTE (line %*lu) - %s\n", "NOTE (line %*lu) -\n    %s\n", "N%04d (line %*lu) - %s\n",
     "N%04d (line %*lu) -\n    %s\n", 61, 75},
    // Info: printed only in the coded style.
    {NULL, 0, NULL, NULL, "I%04d - %s\n", NULL, 1, 0},
};

static const LineFormat* s_LineFormat(int iType) {
    if (iType < kTypeBug || iType > kTypeInfo) return NULL;
    return &kLineFormats[iType];
}

// Formats the message into the buffer, never beyond it.  Without an argument
// list the text is taken as it is (such texts hold no conversion).
static void s_FormatMessage(char* pBuffer, const char* pFormat, va_list* pArgs) {
    if (pArgs != NULL) {
        va_list args;
        va_copy(args, *pArgs);
        vsnprintf(pBuffer, kMessageBufferSize, pFormat, args);
        va_end(args);
    } else {
        snprintf(pBuffer, kMessageBufferSize, "%s", pFormat);
    }
}

// Writes one line in the chosen format: the line-number formats take the
// width and the number before the message, the coded ones the code first.
static int s_PrintLine(const LineFormat* pLine, const char* pFormat, int bCoded, int iCode,
                       const char* pMessage) {
    const unsigned long ulLine = PARSE_GetLineNum();
    if (bCoded) {
        if (pLine->bLineNumber) return fprintf(gpLogFile, pFormat, iCode, 4, ulLine, pMessage);
        return fprintf(gpLogFile, pFormat, iCode, pMessage);
    }
    if (pLine->bLineNumber) return fprintf(gpLogFile, pFormat, 4, ulLine, pMessage);
    return fprintf(gpLogFile, pFormat, pMessage);
}

// Formats and prints one line; bCoded selects the coded prefix.
static int s_WriteLine(int bCoded, int iCode, int iType, const char* pFormat, va_list* pArgs) {
    if (gpLogFile == NULL) gpLogFile = stdout;
    const LineFormat* pLine = s_LineFormat(iType);
    if (pLine == NULL) return 0;
    const char* pOneLine = bCoded ? pLine->pCoded : pLine->pPlain;
    const char* pWrapped = bCoded ? pLine->pCodedWrapped : pLine->pPlainWrapped;
    if (pOneLine == NULL) return 0;

    char message[kMessageBufferSize];
    s_FormatMessage(message, pFormat, pArgs);
    if (pLine->pCounter != NULL) ++*pLine->pCounter;

    const size_t length = strlen(message);
    const int bWrap = pWrapped != NULL && length >= pLine->wrapLow && length <= pLine->wrapHigh;
    return s_PrintLine(pLine, bWrap ? pWrapped : pOneLine, bCoded, iCode, message);
}

// Plain style: the level word as prefix.
static int s_ErrLog(int iType, const char* pFormat, va_list* pArgs) {
    return s_WriteLine(0, 0, iType, pFormat, pArgs);
}

// The style gbOldStyleErrors selects: plain through s_ErrLog, or coded with
// the level letter and the four-digit code.
static int s_ErrLogNew(int iCode, int iType, const char* pFormat, va_list* pArgs) {
    if (gpLogFile == NULL) gpLogFile = stdout;
    if (gbOldStyleErrors) return s_ErrLog(iType, pFormat, pArgs);
    return s_WriteLine(1, iCode, iType, pFormat, pArgs);
}

static int BSearchErrorLogTable(int iCode) {
    int iLow = 0;
    int iHigh = kErrorLogTableRows - 1;
    while (iLow <= iHigh) {
        const int iProbe = (iLow + iHigh) / 2;
        const int iProbeCode = errorLogTable[iProbe].iCode;
        if (iProbeCode == iCode) return iProbe;
        if (iCode > iProbeCode) {
            iLow = iProbe + 1;
        } else {
            iHigh = iProbe - 1;
        }
    }
    return -1;
}

// Common path of the two posting functions.
static int s_Post(int iCode, int iType, int bSuppressed, va_list* pArgs) {
    const int iRow = BSearchErrorLogTable(iCode);
    // Row 0 holds code 0, "Error code doesn't exist.".
    if (iRow < 0) return s_ErrLogNew(0, kTypeInfo, errorLogTable[0].pText, NULL);
    if (bSuppressed) return iRow;
    return s_ErrLogNew(iCode, iType, errorLogTable[iRow].pText, pArgs);
}

extern "C" {

int ERRLOG_BugNew(int iCode, ...) {
    va_list args;
    va_start(args, iCode);
    const int iResult = s_Post(iCode, kTypeBug, gbSuppressBugs, &args);
    va_end(args);
    return iResult;
}

int ERRLOG_ErrorNew(int iCode, ...) {
    va_list args;
    va_start(args, iCode);
    const int iResult = s_Post(iCode, kTypeError, gbSuppressErrors, &args);
    va_end(args);
    return iResult;
}

}  // extern "C"
