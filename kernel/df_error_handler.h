#pragma once

namespace QuillonModelBuilder {

class DFModel;

// Message sink of every block: each Post* writes the text as one line on
// standard error (nothing prefixed) and flushes.  The block pointer is not
// used.  A null text writes an empty line.
class DFErrorHandler {
  public:
    static void PostError(DFModel* pBlock, const char* pText);
    static void PostWarning(DFModel* pBlock, const char* pText);
    static void PostInfo(DFModel* pBlock, const char* pText);
    static void PostLog(DFModel* pBlock, const char* pText);
    static void PostProgress(DFModel* pBlock, const char* pText);
    static void ClearProgress(DFModel* pBlock);
    static bool StopRequested();
};

}  // namespace QuillonModelBuilder
