#include "host/wave_csv.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

namespace quillon_host {

namespace {

constexpr std::size_t kRowsBetweenCalls = 65536;  // keeps the clock out of the row loop

// Room a number takes in the buffer: std::to_chars writes at most 24
// characters for a double ("-2.2250738585072014e-308"), and the copies below
// move whole slots, which is cheaper than copying exactly the text's length.
constexpr std::size_t kNumberSlot = 32;
constexpr std::size_t kIndexSlot = 24;  // 20 digits for a 64-bit index

// Text is written into this much memory and handed to the file in one call.
constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

// The row index as decimal digits, counted up in place: cheaper than
// converting every index.
class DecimalIndex {
  public:
    char* Write(char* out) const {
        std::memcpy(out, digits_, kIndexSlot);
        return out + length_;
    }

    void Increment() {
        std::size_t i = length_;
        while (i > 0 && digits_[i - 1] == '9') {
            digits_[--i] = '0';
        }
        if (i > 0) {
            ++digits_[i - 1];
        } else {
            // All nines became zeros: one more digit.
            digits_[0] = '1';
            digits_[length_++] = '0';
        }
    }

  private:
    char digits_[kIndexSlot] = {'0'};
    std::size_t length_ = 1;
};

// A column's previous value and its text.  A value bitwise equal to the
// previous one reuses the text (a PRBS input holds each bit for many
// samples); comparing bits, not values, keeps -0 apart from 0 and one NaN
// from another.
class ColumnText {
  public:
    char* Write(char* out, double value) {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        if (!valid_ || bits != bits_) {
            // Shortest text that reads back as the same double, so the CSV
            // loses nothing.
            length_ =
                static_cast<std::size_t>(std::to_chars(out, out + kNumberSlot, value).ptr - out);
            std::memcpy(text_, out, kNumberSlot);
            bits_ = bits;
            valid_ = true;
        } else {
            std::memcpy(out, text_, kNumberSlot);
        }
        return out + length_;
    }

  private:
    bool valid_ = false;
    std::uint64_t bits_ = 0;
    std::size_t length_ = 0;
    char text_[kNumberSlot];
};

}  // namespace

bool WriteWaveCsv(std::FILE* file, double sample_interval_s, const std::vector<double>& input,
                  const std::vector<const std::vector<double>*>& outputs,
                  const std::function<void(std::size_t)>& rows_written) {
    std::string header = "index,time_s,input";
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        header += k == 0 ? ",output" : ",output_" + std::to_string(k + 1);
    }
    header += '\n';
    if (std::fputs(header.c_str(), file) < 0) {
        return false;
    }

    const std::size_t row_count = input.size();
    const std::size_t columns = 2 + outputs.size();
    const std::size_t max_row = kIndexSlot + columns * (1 + kNumberSlot) + 1;
    std::vector<char> buffer(std::max(kBufferBytes, max_row));
    char* const buffer_end = buffer.data() + buffer.size();
    std::vector<const double*> output_data;
    for (const std::vector<double>* output : outputs) {
        output_data.push_back(output->data());
    }
    std::vector<ColumnText> column_text(columns);

    DecimalIndex index;
    std::size_t i = 0;
    while (i < row_count) {
        if (rows_written && i % kRowsBetweenCalls == 0) {
            rows_written(i);
        }
        const std::size_t stop =
            std::min(row_count, (i / kRowsBetweenCalls + 1) * kRowsBetweenCalls);
        char* out = buffer.data();
        for (; i < stop && static_cast<std::size_t>(buffer_end - out) >= max_row; ++i) {
            out = index.Write(out);
            index.Increment();
            *out++ = ',';
            out = column_text[0].Write(out, static_cast<double>(i) * sample_interval_s);
            *out++ = ',';
            out = column_text[1].Write(out, input[i]);
            for (std::size_t k = 0; k < output_data.size(); ++k) {
                *out++ = ',';
                out = column_text[2 + k].Write(out, output_data[k][i]);
            }
            *out++ = '\n';
        }
        const std::size_t bytes = static_cast<std::size_t>(out - buffer.data());
        if (std::fwrite(buffer.data(), 1, bytes, file) != bytes) {
            return false;
        }
    }
    return true;
}

}  // namespace quillon_host
