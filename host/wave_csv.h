#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <vector>

namespace quillon_host {

// The host's waveforms as CSV, which its wave-file reader reads back as it is.

// Writes the host's CSV to `file`: the header "index,time_s,input,output"
// with ",output_2", ",output_3" ... for the further outputs, then one row per
// input sample: its index, index * sample_interval_s, the input and each
// output's sample, every number in the shortest text that reads back as the
// same double.  Every output holds as many samples as the input.
// `rows_written`, when set, is called before rows 0, 65536, 131072 ... with
// the number of rows written so far (for a progress line).
// False when a write fails, errno telling why.
bool WriteWaveCsv(std::FILE* file, double sample_interval_s, const std::vector<double>& input,
                  const std::vector<const std::vector<double>*>& outputs,
                  const std::function<void(std::size_t)>& rows_written);

}  // namespace quillon_host
