#include <gtest/gtest.h>

#include <string>

#include "kernel/version_banner.h"

namespace {

// One banner line by its rule: "Id: ", the label padded with blanks to 18
// characters, the value, one blank.
std::string BannerLine(const std::string& label, const std::string& value) {
    return "Id: " + label + std::string(18 - label.size(), ' ') + value + " \n";
}

std::string ExpectedBanner() {
    return BannerLine("File Description", "") + BannerLine("File Version", "2018") +
           BannerLine("Product Name", "Quillon") + BannerLine("Product Version", "2018") +
           BannerLine("Company Name", "") + BannerLine("Legal Copyright", "");
}

TEST(VersionBanner, WritesSixLinesByteForByte) {
    testing::internal::CaptureStdout();
    BrevantTolmarCodeGen::version();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, ExpectedBanner());
    // The lines as written out, trailing blanks included.
    EXPECT_EQ(out,
              "Id: File Description   \n"
              "Id: File Version      2018 \n"
              "Id: Product Name      Quillon \n"
              "Id: Product Version   2018 \n"
              "Id: Company Name       \n"
              "Id: Legal Copyright    \n");
}

TEST(VersionBanner, TwoCallsWriteTheLinesTwice) {
    testing::internal::CaptureStdout();
    BrevantTolmarCodeGen::version();
    BrevantTolmarCodeGen::version();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), ExpectedBanner() + ExpectedBanner());
}

}  // namespace
