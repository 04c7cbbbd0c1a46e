// Numbers in block messages: the text a default C++ stream gives in the
// classic locale, written out by hand, on every platform and in every locale
// the host may have set.

#include "kernel/message_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

#include "tests/support/comma_locale.h"

namespace {

using QuillonModelBuilder::MessageNumber;

struct DoubleText {
    double value;
    const char* text;
};

const DoubleText kDoubles[] = {
    {0.0, "0"},
    {-0.0, "-0"},
    {710.4758600739439, "710.476"},
    {3.753e14, "3.753e+14"},
    {1e300, "1e+300"},
    {0x1p1023, "8.98847e+307"},
    {1048576.0, "1.04858e+06"},
    {999999.4, "999999"},
    {999999.5, "1e+06"},
    {0.0001, "0.0001"},
    {0.00001, "1e-05"},
    {-2.5, "-2.5"},
    {5e-324, "4.94066e-324"},
    {std::numeric_limits<double>::infinity(), "inf"},
    {-std::numeric_limits<double>::infinity(), "-inf"},
    {std::numeric_limits<double>::quiet_NaN(), "nan"},
    {-std::numeric_limits<double>::quiet_NaN(), "-nan"},
};

void ExpectTable() {
    for (const DoubleText& d : kDoubles) EXPECT_EQ(MessageNumber(d.value), d.text) << d.text;
    EXPECT_EQ(MessageNumber(0), "0");
    EXPECT_EQ(MessageNumber(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(MessageNumber(std::size_t{4194304}), "4194304");
}

TEST(MessageNumber, WritesAsAClassicStream) { ExpectTable(); }

TEST(MessageNumber, IgnoresTheHostsLocale) {
    quillon_test::CommaLocale comma;
    ASSERT_EQ(comma.error(), "");
    ExpectTable();
}

}  // namespace
