#pragma once

// A model class run in process the way AMI_Init leaves it: its input and
// output port attached to one item each, its parameters written, then Setup
// and Initialize.  A test fires Run one sample at a time and reads the
// model's blocks in between.

#include <memory>

#include "tests/single_item_ports.h"

namespace quillon_test {

// Model: the class; In and Out: its input and output port.  The model lives
// on the heap (the transmitters are large for a test's stack); the rig can
// be neither copied nor moved, as the ports point into it.
template <class Model, typename Model::Port Model::*In, typename Model::Port Model::*Out>
class ModelRig {
  public:
    // The model of `build` with its ports attached and `configure` run on
    // it, before Setup.
    template <class Build, class Configure>
    ModelRig(const Build& build, Configure&& configure)
        : model_(std::make_unique<Model>(build)), ports_(*model_, (*model_).*In, (*model_).*Out) {
        configure(*model_);
    }
    template <class Build>
    explicit ModelRig(const Build& build) : ModelRig(build, [](Model&) {}) {}
    // Finalize releases what Initialize made; the model never ran or was
    // finalised already alike.
    ~ModelRig() { model_->Finalize(); }

    // Setup, then Initialize if Setup passed, as AMI_Init runs them; true
    // when both passed.
    bool Start() {
        setup_ok = model_->Setup();
        initialize_ok = setup_ok && model_->Initialize();
        return initialize_ok;
    }

    // One Run with input x, which must succeed; the output item after it.
    double Step(double x) { return ports_.Step(x); }
    // One Run with input x; its result.  Calls nothing of gtest.
    bool Fire(double x) { return ports_.Fire(x); }

    Model& operator*() { return *model_; }
    Model* operator->() { return model_.get(); }
    const Model& operator*() const { return *model_; }
    const Model* operator->() const { return model_.get(); }

    bool setup_ok = false;
    bool initialize_ok = false;

  private:
    std::unique_ptr<Model> model_;
    SingleItemPorts<Model> ports_;
};

}  // namespace quillon_test
