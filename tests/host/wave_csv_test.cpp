#include "host/wave_csv.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace quillon_host {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

double FromBits(std::uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Values whose text is easy to get wrong, in runs of equal values and next
// to values equal to them but for their bits.
const std::vector<double> kTricky = {
    0.0,
    0.0,
    -0.0,
    -0.0,
    0.0,
    kNan,
    kNan,
    -kNan,
    -kNan,
    FromBits(0x7ff8000000000001),  // a NaN of another payload
    kNan,
    kInf,
    -kInf,
    std::numeric_limits<double>::denorm_min(),
    -std::numeric_limits<double>::denorm_min(),
    2.2250738585072009e-308,  // the largest subnormal
    DBL_MIN,
    DBL_MAX,
    -DBL_MAX,
    DBL_EPSILON,
    0.1,
    0.1 + 0.2,
    1.0 / 3.0,
    -2.0 / 3.0,
    1e-12,
    3e-12,
    7 * 1e-12,
    -1.0000000000000002e-300,  // 24 characters, the longest text
    9007199254740993.0,
    123456789012345680000.0,
    1e21,
    1e22,
    1e-7,
    0.5,
    0.5,
    0.5,
    -0.5,
    -0.5,
    1.0,
    1.0000000000000002,
    100.0,
};

// The text the writer must produce, made the plain way: every row and every
// number converted on its own.
std::string NaiveCsv(double sample_interval_s, const std::vector<double>& input,
                     const std::vector<std::vector<double>>& outputs) {
    const auto number = [](double value) {
        char text[64];
        return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
    };
    std::string csv = "index,time_s,input";
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        csv += k == 0 ? ",output" : ",output_" + std::to_string(k + 1);
    }
    csv += '\n';
    for (std::size_t i = 0; i < input.size(); ++i) {
        csv += std::to_string(i) + ',' + number(static_cast<double>(i) * sample_interval_s) + ',' +
               number(input[i]);
        for (const std::vector<double>& output : outputs) {
            csv += ',' + number(output[i]);
        }
        csv += '\n';
    }
    return csv;
}

// Writes with WriteWaveCsv into a file of the test's temporary folder and
// reads the file back.
class WaveCsv : public testing::Test {
  protected:
    std::string Write(double sample_interval_s, const std::vector<double>& input,
                      const std::vector<std::vector<double>>& outputs,
                      const std::function<void(std::size_t)>& rows_written = nullptr) {
        // The process id keeps parallel runs of these tests off each other's files.
        const std::string path =
            testing::TempDir() + "host_wave_csv_" + std::to_string(getpid()) + ".csv";
        std::FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr) << path;
        if (file == nullptr) return "";
        std::vector<const std::vector<double>*> pointers;
        for (const std::vector<double>& output : outputs) pointers.push_back(&output);
        EXPECT_TRUE(WriteWaveCsv(file, sample_interval_s, input, pointers, rows_written));
        EXPECT_EQ(std::fclose(file), 0);
        std::string text;
        file = std::fopen(path.c_str(), "rb");
        EXPECT_NE(file, nullptr) << path;
        if (file == nullptr) return "";
        char chunk[65536];
        std::size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
        std::fclose(file);
        std::remove(path.c_str());
        return text;
    }
};

// `count` values of `values` from `offset` on, round and round.
std::vector<double> Cycle(const std::vector<double>& values, std::size_t count,
                          std::size_t offset) {
    std::vector<double> cycle(count);
    for (std::size_t i = 0; i < count; ++i) cycle[i] = values[(i + offset) % values.size()];
    return cycle;
}

TEST_F(WaveCsv, WritesEveryValueAsItsShortestText) {
    // The time column sees large and small products, -0 and non-finite ones.
    const double intervals[] = {1e-12, 0.1, 3.0, -0.0, 1e300, kNan};
    // Each column runs through the table from its own place, so equal
    // neighbours fall into every column, and into several at once.
    const std::size_t rows = 3 * kTricky.size() + 5;
    for (std::size_t output_count : {0, 1, 3}) {
        for (double interval : intervals) {
            SCOPED_TRACE(testing::Message() << output_count << " outputs, interval " << interval);
            const std::vector<double> input = Cycle(kTricky, rows, 0);
            std::vector<std::vector<double>> outputs;
            for (std::size_t k = 0; k < output_count; ++k) {
                outputs.push_back(Cycle(kTricky, rows, 7 * k + 3));
            }
            EXPECT_EQ(Write(interval, input, outputs), NaiveCsv(interval, input, outputs));
        }
    }
}

TEST_F(WaveCsv, ReportsProgressEvery65536RowsAcrossManyBuffers) {
    struct Case {
        std::size_t rows;
        std::vector<std::size_t> calls;
    };
    const Case cases[] = {
        {0, {}},
        {1, {0}},
        {65536, {0}},
        {65537, {0, 65536}},
        // Index texts grow from 5 to 6 digits, the file spans many buffers.
        {3 * 65536 + 123, {0, 65536, 131072, 196608}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows");
        // A PRBS-like input held for 100 samples, an output that changes
        // every sample, one of texts among the longest that changes every
        // sample (whole buffers fill with long rows) and the tricky values
        // in runs of 1000.
        std::vector<double> input(c.rows);
        std::vector<std::vector<double>> outputs(3, std::vector<double>(c.rows));
        for (std::size_t i = 0; i < c.rows; ++i) {
            input[i] = (i / 100) % 3 == 1 ? -0.5 : 0.5;
            outputs[0][i] = std::sin(static_cast<double>(i));
            outputs[1][i] = -(1.0 + static_cast<double>(i % 4096) * DBL_EPSILON) * 1e-300;
            outputs[2][i] = kTricky[(i / 1000) % kTricky.size()];
        }
        std::vector<std::size_t> calls;
        const std::string csv =
            Write(1e-12, input, outputs, [&](std::size_t done) { calls.push_back(done); });
        // Not EXPECT_EQ: a failure would print megabytes of text.
        EXPECT_TRUE(csv == NaiveCsv(1e-12, input, outputs));
        EXPECT_EQ(calls, c.calls);
    }
}

#ifdef __linux__
TEST_F(WaveCsv, FailsWithErrnoWhenTheDeviceIsFull) {
    std::FILE* file = std::fopen("/dev/full", "wb");
    ASSERT_NE(file, nullptr);
    const std::vector<double> input(100000, 0.25);
    errno = 0;
    EXPECT_FALSE(WriteWaveCsv(file, 1e-12, input, {&input}, nullptr));
    EXPECT_EQ(errno, ENOSPC);
    std::fclose(file);
}
#endif

}  // namespace
}  // namespace quillon_host
