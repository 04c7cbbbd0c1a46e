// compare_csv LINUX.csv WINDOWS.csv: the CSV files that ami_host wrote for
// one model on Linux and on Windows must have the same header and the same
// number of rows, and every number of the Windows file must agree with the
// Linux one to kRelativeTolerance.  Exit status 0 when they agree, 1 when
// not (every disagreeing row is listed, up to a limit), 2 on a usage or file
// error.  Carriage returns are ignored: the Windows host writes CRLF.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

// The two builds agree to rounding, not bit for bit: on Windows tanh comes
// from msvcrt.dll and sin, cos, exp, log and pow from MinGW's runtime, each
// within an ulp or so of glibc's, and the model sums a few dozen such terms.
constexpr double kRelativeTolerance = 1e-12;
constexpr int kReportedRows = 10;  // enough to see a pattern, short enough to read

bool ReadLines(const char* path, std::vector<std::string>& lines) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "compare_csv: cannot open '%s'\n", path);
        return false;
    }
    std::string line;
    while (std::getline(file, line)) {
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        lines.push_back(line);
    }
    return true;
}

bool SplitNumbers(const std::string& line, std::vector<double>& values) {
    values.clear();
    const char* p = line.data();
    const char* const end = p + line.size();
    while (true) {
        double value = 0.0;
        const std::from_chars_result r = std::from_chars(p, end, value);
        if (r.ec != std::errc()) {
            return false;
        }
        values.push_back(value);
        if (r.ptr == end) {
            return true;
        }
        if (*r.ptr != ',') {
            return false;
        }
        p = r.ptr + 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: compare_csv LINUX.csv WINDOWS.csv\n");
        return 2;
    }
    std::vector<std::string> linux_lines;
    std::vector<std::string> windows_lines;
    if (!ReadLines(argv[1], linux_lines) || !ReadLines(argv[2], windows_lines)) {
        return 2;
    }
    if (linux_lines.size() != windows_lines.size() || linux_lines.size() < 2) {
        std::printf("row counts differ or no rows: %zu lines on Linux, %zu on Windows\n",
                    linux_lines.size(), windows_lines.size());
        return 1;
    }
    if (linux_lines[0] != windows_lines[0]) {
        std::printf("headers differ: '%s' on Linux, '%s' on Windows\n", linux_lines[0].c_str(),
                    windows_lines[0].c_str());
        return 1;
    }
    int bad_rows = 0;
    double worst = 0.0;
    std::size_t exact = 0;
    std::size_t compared = 0;
    std::vector<double> a;
    std::vector<double> b;
    for (std::size_t row = 1; row < linux_lines.size(); ++row) {
        if (!SplitNumbers(linux_lines[row], a) || !SplitNumbers(windows_lines[row], b) ||
            a.size() != b.size()) {
            std::printf("line %zu: not the same count of numbers: '%s' vs '%s'\n", row + 1,
                        linux_lines[row].c_str(), windows_lines[row].c_str());
            return 1;
        }
        bool row_ok = true;
        for (std::size_t k = 0; k < a.size(); ++k) {
            ++compared;
            if (a[k] == b[k]) {
                ++exact;
                continue;
            }
            const double scale = std::max(std::fabs(a[k]), std::fabs(b[k]));
            const double relative = std::fabs(a[k] - b[k]) / scale;
            worst = std::max(worst, relative);
            row_ok = row_ok && relative <= kRelativeTolerance;
        }
        if (!row_ok && ++bad_rows <= kReportedRows) {
            std::printf("line %zu differs: '%s' on Linux, '%s' on Windows\n", row + 1,
                        linux_lines[row].c_str(), windows_lines[row].c_str());
        }
    }
    std::printf("%zu rows, %zu numbers, %zu bit-identical, largest relative difference %.3g\n",
                linux_lines.size() - 1, compared, exact, worst);
    if (bad_rows > 0) {
        std::printf("%d rows differ by more than %g relative\n", bad_rows, kRelativeTolerance);
        return 1;
    }
    return 0;
}
