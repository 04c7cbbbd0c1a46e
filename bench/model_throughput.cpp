// model_throughput: samples per second of every model library through
// AMI_GetWave in blocks of 1024 samples (Google Benchmark).  Transmitters
// take an NRZ PRBS15 at 100 samples per bit; receivers the same PRBS with
// Gaussian noise of standard deviation 0.01, an analog input that is never
// flat.  One more benchmark chains Halvern_x64 into Calvane_x64 block by
// block, as the main job runs them.
//
// Each benchmark opens one instance with the library's default parameters
// and feeds it the stimulus cyclically; a timed iteration is one block
// copied in and passed through AMI_GetWave.  items_per_second is samples
// per second.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/ami_library.h"
#include "tests/support/library_path.h"
#include "tests/support/noisy_prbs.h"
#include "tests/support/simd_cap.h"

namespace {

using quillon_host::AmiInstance;
using quillon_host::AmiLibrary;

constexpr long kBlockSize = 1024;
constexpr std::size_t kSamplesPerBit = 100;
constexpr double kSampleInterval = 1e-12;
constexpr double kBitTime = 1e-10;
constexpr double kNoiseSigma = 0.01;
constexpr std::uint64_t kNoiseSeed = 7;
// One period of the PRBS15 at 100 samples per bit.
constexpr std::size_t kStimulusSamples = ((1u << 15) - 1) * kSamplesPerBit;

enum class Kind { kTransmitter, kReceiver };

struct LibraryKind {
    const char* library;
    Kind kind;
};

const LibraryKind kLibraries[] = {
    {"Halvern_x64", Kind::kTransmitter}, {"Halvern_later_x64_test", Kind::kTransmitter},
    {"Ostrel_x64", Kind::kTransmitter},  {"Pemdry_x64", Kind::kTransmitter},
    {"Calvane_x64", Kind::kReceiver},    {"Calvane_later_x64_test", Kind::kReceiver},
    {"Wexmoor_x64", Kind::kReceiver},    {"Wexmoor_w2_x64_test", Kind::kReceiver},
    {"Lindquay_x64", Kind::kReceiver},
};

// QUILLON_BENCH_LIBDIR=DIR loads DIR/<library>.so instead of this build's
// libraries: copies of another build, measured in the same run.
std::string LibraryPath(const std::string& library) {
    if (const char* dir = std::getenv("QUILLON_BENCH_LIBDIR")) {
        return std::string(dir) + "/" + library + ".so";
    }
    return quillon_test::LibraryPath(library);
}

const std::vector<double>& Stimulus(Kind kind) {
    static const std::vector<double> clean =
        quillon_test::CleanPrbs(kStimulusSamples, kSamplesPerBit);
    static const std::vector<double> noisy =
        quillon_test::NoisyPrbs(kStimulusSamples, kSamplesPerBit, kNoiseSigma, kNoiseSeed);
    return kind == Kind::kTransmitter ? clean : noisy;
}

QuillonModelBuilder::SimdLevel gSimdCap = QuillonModelBuilder::SimdLevel::kAvx512;

// A loaded library with one initialised instance.
struct Stage {
    std::unique_ptr<AmiLibrary> library;
    std::unique_ptr<AmiInstance> instance;

    bool Open(const std::string& name, std::string& error) {
        const std::string path = LibraryPath(name);
        if (path.empty()) {
            error = name + " is not built";
            return false;
        }
        library = AmiLibrary::Load(path, error);
        if (!library) return false;
        if (!quillon_test::CapLibrarySimdLevel(library->path(), gSimdCap)) {
            error = name + " has no instruction-set cap";
            return false;
        }
        instance = std::make_unique<AmiInstance>(*library);
        if (instance->Init("", kSampleInterval, kBitTime) != 1) {
            error = name + ": AMI_Init failed: " + instance->message();
            return false;
        }
        instance->ReserveBlock(kBlockSize);
        return true;
    }
};

// Runs the stimulus cyclically through `stages` in order, a block at a time.
void RunChain(benchmark::State& state, const std::vector<std::string>& names, Kind input) {
    std::vector<Stage> stages(names.size());
    std::string error;
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (!stages[k].Open(names[k], error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    const std::vector<double>& stimulus = Stimulus(input);
    std::vector<double> block(kBlockSize);
    std::size_t offset = 0;
    for (auto _ : state) {
        const std::size_t n = std::min<std::size_t>(kBlockSize, stimulus.size() - offset);
        std::copy_n(stimulus.data() + offset, n, block.data());
        offset = offset + n == stimulus.size() ? 0 : offset + n;
        for (Stage& s : stages) {
            if (s.instance->GetWave(block.data(), static_cast<long>(n)) != 1) {
                state.SkipWithError("AMI_GetWave returned 0");
                return;
            }
        }
        benchmark::DoNotOptimize(block.data());
        state.SetItemsProcessed(state.items_processed() + static_cast<int64_t>(n));
    }
    for (Stage& s : stages) s.instance->Close();
}

void RegisterAll() {
    for (const LibraryKind& l : kLibraries) {
        const std::string name = l.library;
        const Kind kind = l.kind;
        benchmark::RegisterBenchmark(name.c_str(), [name, kind](benchmark::State& state) {
            RunChain(state, {name}, kind);
        })->MinTime(0.5);
    }
    benchmark::RegisterBenchmark("Halvern_x64->Calvane_x64", [](benchmark::State& state) {
        RunChain(state, {"Halvern_x64", "Calvane_x64"}, Kind::kTransmitter);
    })->MinTime(0.5);
}

}  // namespace

int main(int argc, char** argv) {
    // --simd=baseline|avx2|avx512 caps the kernels' instruction set (the
    // processor's best by default); the other flags are Google Benchmark's.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--simd=baseline") {
            gSimdCap = QuillonModelBuilder::SimdLevel::kBaseline;
        } else if (arg == "--simd=avx2") {
            gSimdCap = QuillonModelBuilder::SimdLevel::kAvx2;
        } else if (arg == "--simd=avx512") {
            gSimdCap = QuillonModelBuilder::SimdLevel::kAvx512;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
