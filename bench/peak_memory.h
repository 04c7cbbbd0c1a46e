#pragma once

#include <cstddef>

namespace quillon_bench {

// The memory a stretch of code adds to the process's peak, as the kernel
// counts resident pages: Start() resets the peak to what is resident now
// and remembers that; AddedBytes() is the peak since then minus it.  Linux
// only (/proc/self/clear_refs and /proc/self/status); elsewhere, or when
// the reset is refused, Supported() is false.
class PeakMemory {
  public:
    void Start();
    bool Supported() const { return supported_; }
    std::size_t AddedBytes() const;

  private:
    bool supported_ = false;
    std::size_t resident_at_start_ = 0;
};

}  // namespace quillon_bench
