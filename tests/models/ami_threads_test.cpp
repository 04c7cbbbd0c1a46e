// Instances of every model library driven from eight threads at once, as a
// simulator running channels in parallel drives them: each thread creates,
// runs and closes its own instances, and every output must equal, to the
// bit, that of the same instance run alone after the threads have finished.
// The instances share only process-wide state (the locked seed generator and
// the tap tables filled once per process); the ThreadSanitizer build checks
// that those are touched safely.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/models/library_probe.h"

namespace {

using quillon_test::Instance;
using quillon_test::ModelLibrary;
using quillon_test::ParameterStrings;
using quillon_test::ProbedLibrary;

constexpr int kThreads = 8;
constexpr size_t kSamples = 1000;
constexpr size_t kStringsPerLibrary = 6;
// Each thread splits the wave its own way; the reference takes it whole.
constexpr size_t kThreadBlocks[kThreads] = {1, 7, 64, 1000, 3, 333, 100, 13};

struct Outcome {
    long init_result = -1;
    std::string msg;
    bool every_call_succeeded = true;
    std::vector<double> output;
};

struct Subject {
    std::unique_ptr<ModelLibrary> lib;
    ProbedLibrary probed;
    // The first string is the same in every thread, so whichever thread
    // sets up the first instance, the once-filled tables get the same values.
    std::vector<std::string> strings;
};

Outcome RunOne(const ModelLibrary& lib, const std::string& parameters,
               const std::vector<double>& wave, size_t block) {
    Outcome o;
    Instance i = lib.Open(parameters);
    o.init_result = i.init_result;
    o.msg = i.msg != nullptr ? i.msg : "";
    o.output = wave;
    std::vector<double> clock(block + 1);
    for (size_t start = 0; start < o.output.size(); start += block) {
        const size_t n = std::min(block, o.output.size() - start);
        if (lib.GetWave(i, o.output.data() + start, static_cast<long>(n), clock.data()) != 1) {
            o.every_call_succeeded = false;
        }
    }
    if (lib.Close(i) != 1) o.every_call_succeeded = false;
    return o;
}

TEST(AmiThreads, EightThreadsGiveTheOutputsOfOneThread) {
    std::vector<Subject> subjects;
    for (const std::string& name : quillon_test::BuiltLibraries()) {
        Subject s;
        s.lib = std::make_unique<ModelLibrary>(quillon_test::LibraryPath(name));
        ASSERT_TRUE(s.lib->loaded()) << name;
        s.probed = quillon_test::Probe(*s.lib, name);
        ASSERT_FALSE(s.probed.model.empty()) << name;
        subjects.push_back(std::move(s));
    }
    std::mt19937 rng(5u);
    for (Subject& s : subjects) {
        const ParameterStrings strings(s.probed);
        for (size_t k = 0; k < s.probed.seeds.size() && s.strings.size() < kStringsPerLibrary - 2;
             ++k) {
            s.strings.push_back(s.probed.seeds[k]);
        }
        s.strings.push_back(strings.Draw(ParameterStrings::kPartial, rng));
        s.strings.push_back(strings.Draw(ParameterStrings::kBroken, rng));
    }
    const std::vector<double> wave = quillon_test::Prbs7Wave(kSamples, 10, 0.5);

    // outcomes[thread][library][string]
    std::vector<std::vector<std::vector<Outcome>>> outcomes(
        kThreads, std::vector<std::vector<Outcome>>(subjects.size()));
    std::atomic<int> waiting{kThreads};
    {
        const quillon_test::SilencedStderr silenced;  // Run failures of the broken strings
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                // All threads start together, so first instances race.
                waiting.fetch_sub(1);
                while (waiting.load() > 0) std::this_thread::yield();
                for (size_t k = 0; k < subjects.size(); ++k) {
                    const size_t l = (k + static_cast<size_t>(t)) % subjects.size();
                    for (const std::string& parameters : subjects[l].strings) {
                        outcomes[t][l].push_back(
                            RunOne(*subjects[l].lib, parameters, wave, kThreadBlocks[t]));
                    }
                }
            });
        }
        for (std::thread& thread : threads) thread.join();
    }

    const quillon_test::SilencedStderr silenced;
    for (size_t l = 0; l < subjects.size(); ++l) {
        const Subject& s = subjects[l];
        for (size_t k = 0; k < s.strings.size(); ++k) {
            const Outcome alone = RunOne(*s.lib, s.strings[k], wave, kSamples);
            for (int t = 0; t < kThreads; ++t) {
                SCOPED_TRACE(s.probed.name + ", thread " + std::to_string(t) + ", " + s.strings[k]);
                ASSERT_EQ(outcomes[t][l].size(), s.strings.size());
                const Outcome& o = outcomes[t][l][k];
                EXPECT_EQ(o.init_result, alone.init_result);
                EXPECT_EQ(o.msg, alone.msg);
                EXPECT_EQ(o.every_call_succeeded, alone.every_call_succeeded);
                if (o.every_call_succeeded && alone.every_call_succeeded) {
                    EXPECT_EQ(std::memcmp(o.output.data(), alone.output.data(),
                                          kSamples * sizeof(double)),
                              0);
                }
            }
        }
    }
}

}  // namespace
