// A model that never got its Setup: AMI_Init can end before Setup (out of
// memory while reading the parameters), and the instance is still destroyed
// by AMI_Close.  Until Setup sizes the fork and multiplexer buses their ports
// do not exist; the model must release what it holds without touching them,
// and refuse to Initialize rather than run a half-connected network.

#include <gtest/gtest.h>

#include <memory>

#include "models/calvane/builds/calvane_x64.h"
#include "models/calvane/calvane.h"
#include "models/halvern/builds/halvern_x64.h"
#include "models/halvern/halvern.h"
#include "models/halvern_later/halvern_later_build.h"
#include "models/ostrel/builds/ostrel.h"
#include "models/ostrel/ostrel.h"
#include "models/pemdry_traced/builds/pemdry_traced.h"

namespace {

template <class Model, class Build>
void InitializeBeforeSetupFailsAndDestroysCleanly(const Build& build) {
    auto model = std::make_unique<Model>(build);
    EXPECT_FALSE(model->Initialize());
    model.reset();  // destructor releases whatever Initialize made

    auto never_run = std::make_unique<Model>(build);  // destroyed with nothing made
    never_run.reset();
}

TEST(ModelBeforeSetup, InitializeFailsAndDestructionTouchesNoMissingPort) {
    InitializeBeforeSetupFailsAndDestroysCleanly<Halvern>(kHalvernX64);
    InitializeBeforeSetupFailsAndDestroysCleanly<Halvern>(kHalvernLater);
    InitializeBeforeSetupFailsAndDestroysCleanly<Calvane>(kCalvaneX64);
    InitializeBeforeSetupFailsAndDestroysCleanly<Ostrel>(kOstrel);
    InitializeBeforeSetupFailsAndDestroysCleanly<Ostrel>(kPemdryTraced);
}

}  // namespace
