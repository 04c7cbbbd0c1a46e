#pragma once

namespace QuillonModelBuilder {

// Base of every signal block and every model class.  A block goes through
// Setup (check parameters, set port rates) -> Initialize (ports attached,
// prepare run-time state) -> Run (one firing per sample) -> Finalize.
// Every operation returns true on success; a block that fails posts one line
// through DFErrorHandler and returns false.  The slot order is fixed.
class DFModel {
  public:
    virtual bool Setup() { return true; }
    virtual bool Initialize() { return true; }
    virtual bool Run() { return true; }
    virtual bool Finalize() { return true; }
    virtual bool UpdateDynamicParameters() { return true; }
    virtual ~DFModel() {}
};

}  // namespace QuillonModelBuilder
