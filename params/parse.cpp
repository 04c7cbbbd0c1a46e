#include "params/parse.h"

// Current input line number; nothing in the system sets it, so it stays 0.
static unsigned long gulLineNum = 0;

extern "C" unsigned long PARSE_GetLineNum(void) { return gulLineNum; }
