// The host's table of the six models against the libraries themselves: the
// parameters each reads, in order, and the selector values that make its
// AMI_GetWave fail, which the host warns of after AMI_Init.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/ami_library.h"
#include "host/model_settings.h"
#include "host/model_table.h"
#include "host/setting_checks.h"
#include "host/unread_parameters.h"
#include "tests/support/library_cases.h"
#include "tests/support/library_path.h"

namespace quillon_host {
namespace {

// Checks each built library against the host's ModelInfo row for its model. The row is found
// through the LibraryCase named by the test parameter, and the library is loaded again for every
// test. The first test starts with an empty parameter string and compares the unread-parameter
// sentences in the message with the table's parameters, in the same order. The second builds
// selector values at the edges of their range, plus pre-emphasis stage combinations where the
// model has them. It requires the host's "selects no input" warning to appear exactly when GetWave
// returns 0.
class HostModelTable : public testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        // A fatal failure here ends SetUp, and the test body is then skipped, so the body may
        // dereference all three members.
        row_ = quillon_test::FindLibraryCase(GetParam());
        ASSERT_NE(row_, nullptr) << GetParam();
        model_ = FindModel(row_->model);
        ASSERT_NE(model_, nullptr) << "the host's table has no row for " << row_->model;
        std::string error;
        library_ = AmiLibrary::Load(quillon_test::LibraryPath(GetParam()), error);
        ASSERT_NE(library_, nullptr) << error;
    }

    const quillon_test::LibraryCase* row_ = nullptr;
    const ModelInfo* model_ = nullptr;
    std::unique_ptr<AmiLibrary> library_;
};

// Given nothing, the model names every parameter it reads, in the order it
// reads them.
TEST_P(HostModelTable, HasTheParametersTheModelReads) {
    AmiInstance instance(*library_);
    // With an empty string, every parameter the model reads shows up as unread in the message.
    ASSERT_EQ(instance.Init("", 1e-12, 1e-10), 1);
    std::vector<std::string> read;
    for (const UnreadParameter& p : FindUnreadParameters(instance.message())) {
        EXPECT_EQ(p.model, model_->name);
        read.push_back(p.parameter);
    }
    std::vector<std::string> table;
    for (const ParameterInfo& parameter : model_->parameters) {
        table.push_back(parameter.name);
    }
    // Vector equality checks the order as well as the set of names.
    EXPECT_EQ(table, read);
}

// The host warns of a selector exactly when the model fails every call.
TEST_P(HostModelTable, WarnsOfASelectorExactlyWhenTheModelFails) {
    const std::string root = model_->name;
    std::vector<std::string> strings;
    for (const ParameterInfo& parameter : model_->parameters) {
        if (parameter.role != ParameterRole::kSelector) continue;
        // The values just outside and just inside each end of the range: with selector_inputs 4
        // they are -1, 0, 3 and 4.
        for (int value : {-1, 0, parameter.selector_inputs - 1, parameter.selector_inputs}) {
            strings.push_back("(" + root + " (" + parameter.name + " " + std::to_string(value) +
                              "))");
        }
    }
    if (model_->pre_emphasis_stage) {
        for (const char* stage :
             {"(EN_LIMIT 1) (EN_PRE 1) (PRE 3) (EN_DE 1) (DE 3)",
              "(EN_LIMIT 1) (EN_PRE 1) (PRE 4) (EN_DE 1) (DE 3)",
              "(EN_LIMIT 1) (EN_PRE 1) (PRE -1)", "(EN_LIMIT 0) (EN_PRE 1) (PRE 99)",
              "(EN_LIMIT 1) (EN_PRE 65536) (PRE 65536)", "(EN_LIMIT 5) (EN_DE 1) (DE 1)"}) {
            strings.push_back("(" + root + " " + stage + ")");
        }
    }
    ASSERT_FALSE(strings.empty());
    for (const std::string& parameters : strings) {
        SCOPED_TRACE(parameters);
        AmiInstance instance(*library_);
        // Init must succeed even for a bad selector, because the failure appears only when GetWave
        // returns 0.
        ASSERT_EQ(instance.Init(parameters, 1e-12, 1e-10), 1);
        double wave[4] = {0.25, -0.5, 0.5, 0.0};
        const bool fails = instance.GetWave(wave, 4) == 0;
        bool warned = false;
        for (const std::string& line : CheckSettings(
                 ReadModelSettings(parameters, FindUnreadParameters(instance.message())))) {
            // A warning counts if any line of the check output contains the phrase.
            warned = warned || line.find("selects no input") != std::string::npos;
        }
        EXPECT_EQ(warned, fails);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLibrary, HostModelTable,
                         testing::ValuesIn(quillon_test::BuiltLibraries()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             // Each instantiated test is named after its library.
                             return info.param;
                         });

}  // namespace
}  // namespace quillon_host
