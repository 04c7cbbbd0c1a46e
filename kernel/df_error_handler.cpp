/*
 * Routes every block message, whatever its kind, to one shared writer on standard error; clearing
 * progress does nothing here.
 */
#include "kernel/df_error_handler.h"

#include <cstdio>

namespace QuillonModelBuilder {

namespace {
void s_WriteLine(const char* pText) {
    std::fputs(pText != nullptr ? pText : "", stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}
}  // namespace

void DFErrorHandler::PostError(DFModel*, const char* pText) { s_WriteLine(pText); }
void DFErrorHandler::PostWarning(DFModel*, const char* pText) { s_WriteLine(pText); }
void DFErrorHandler::PostInfo(DFModel*, const char* pText) { s_WriteLine(pText); }
void DFErrorHandler::PostLog(DFModel*, const char* pText) { s_WriteLine(pText); }
void DFErrorHandler::PostProgress(DFModel*, const char* pText) { s_WriteLine(pText); }
void DFErrorHandler::ClearProgress(DFModel*) {}
// Always false, so a caller polling it never sees a stop request.
bool DFErrorHandler::StopRequested() { return false; }

}  // namespace QuillonModelBuilder
