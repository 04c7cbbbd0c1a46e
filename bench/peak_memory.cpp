/*
 * Measures how much a stretch of code raises the process's peak resident memory on Linux. Start
 * resets the kernel's high-water mark and records the current resident size, and AddedBytes
 * subtracts that from the new peak, so Start must come first.
 */
#include "bench/peak_memory.h"

#include <cstdio>
#include <cstring>

namespace quillon_bench {

namespace {

// A "<field>:  <n> kB" line of /proc/self/status in bytes; 0 when missing.
std::size_t StatusBytes(const char* field) {
    std::size_t bytes = 0;
#ifdef __linux__
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return 0;
    char line[256];
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status) != nullptr) {
        unsigned long long kb = 0;
        // Requiring ':' right after the name keeps a field from matching a longer field that
        // starts with it.
        if (std::strncmp(line, field, length) == 0 && line[length] == ':' &&
            std::sscanf(line + length + 1, "%llu", &kb) == 1) {
            // The status file counts in kB, so "VmHWM: 2048 kB" gives 2097152 bytes.
            bytes = static_cast<std::size_t>(kb) * 1024;
            break;
        }
    }
    std::fclose(status);
#else
    (void)field;
#endif
    return bytes;
}

}  // namespace

void PeakMemory::Start() {
    supported_ = false;
#ifdef __linux__
    // "5" resets the peak resident size (VmHWM) to the current one.
    std::FILE* clear = std::fopen("/proc/self/clear_refs", "w");
    if (clear == nullptr) return;
    const bool reset = std::fputs("5", clear) >= 0;
    if (std::fclose(clear) != 0 || !reset) return;
    resident_at_start_ = StatusBytes("VmRSS");
    // A resident size of 0 means VmRSS was not found, so the measurement is marked unsupported.
    supported_ = resident_at_start_ > 0;
#endif
}

std::size_t PeakMemory::AddedBytes() const {
    if (!supported_) return 0;
    const std::size_t peak = StatusBytes("VmHWM");
    // Clamped to 0 so a peak below the start value cannot wrap the unsigned result.
    return peak > resident_at_start_ ? peak - resident_at_start_ : 0;
}

}  // namespace quillon_bench
