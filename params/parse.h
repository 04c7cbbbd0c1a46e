#pragma once

// The input module's line counter, read by the message log for the line
// number of its "(line N)" formats.  Nothing in the system advances it.

#ifdef __cplusplus
extern "C" {
#endif

unsigned long PARSE_GetLineNum(void);

#ifdef __cplusplus
}
#endif
