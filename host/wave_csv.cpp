#include "host/wave_csv.h"

#include <charconv>
#include <string>

namespace quillon_host {

namespace {

// Shortest text that reads back as the same double, so the CSV loses nothing.
void AppendNumber(std::string& line, double value) {
    char text[32];
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
    line.append(text, result.ptr);
}

}  // namespace

bool WriteWaveCsv(std::FILE* file, double sample_interval_s, const std::vector<double>& input,
                  const std::vector<const std::vector<double>*>& outputs,
                  const std::function<void(std::size_t)>& rows_written) {
    std::string line = "index,time_s,input";
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        line += k == 0 ? ",output" : ",output_" + std::to_string(k + 1);
    }
    line += '\n';
    bool ok = std::fputs(line.c_str(), file) >= 0;
    constexpr std::size_t kRowsBetweenCalls = 65536;  // keeps the clock out of the row loop
    for (std::size_t i = 0; ok && i < input.size(); ++i) {
        if (rows_written && i % kRowsBetweenCalls == 0) {
            rows_written(i);
        }
        line = std::to_string(i);
        line += ',';
        AppendNumber(line, static_cast<double>(i) * sample_interval_s);
        line += ',';
        AppendNumber(line, input[i]);
        for (const std::vector<double>* output : outputs) {
            line += ',';
            AppendNumber(line, (*output)[i]);
        }
        line += '\n';
        ok = std::fputs(line.c_str(), file) >= 0;
    }
    return ok;
}

}  // namespace quillon_host
