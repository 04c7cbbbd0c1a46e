// ami_host interrupted in the middle of a run, as a user's Ctrl-C or a batch
// system's SIGTERM stops it: the half-written file goes, an earlier result of
// the same name stays as it was, and the exit status is 128 + the signal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// AMI_HOST_PATH and FAKE_MODEL_PATH come from the build.

namespace {

bool Exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

std::string Contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

struct Outcome {
    int status = -1;
    std::string standard_error;
};

// Starts ami_host in `folder` with its standard error in a file, waits for
// `ready` to exist (or the host to end), sends `signal_number` and waits.
Outcome RunAndInterrupt(const std::string& folder, const std::vector<std::string>& arguments,
                        const std::string& ready, int signal_number) {
    const std::string error_path = folder + "/stderr.txt";
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) _exit(127);
        const int error_file = open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null_file = open("/dev/null", O_WRONLY);
        dup2(error_file, 2);
        dup2(null_file, 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(AMI_HOST_PATH));
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(AMI_HOST_PATH, argv.data());
        _exit(127);
    }
    Outcome outcome;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int status = 0;
    bool ended = false;
    while (!ended && !Exists(folder + "/" + ready) && std::chrono::steady_clock::now() < deadline) {
        ended = waitpid(child, &status, WNOHANG) == child;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!ended) {
        // Into the run, past its start.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(child, signal_number);
        waitpid(child, &status, 0);
    }
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.standard_error = Contents(error_path);
    return outcome;
}

TEST(Interrupt, RemovesThePartialFileAndKeepsTheEarlierResult) {
    const std::string earlier = "index,time_s,input,output\n0,0,7,7\n";
    for (const int signal_number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal_number);
        const std::string folder = testing::TempDir() + "host_interrupt_" +
                                   std::to_string(getpid()) + "_" + std::to_string(signal_number);
        mkdir(folder.c_str(), 0755);
        std::ofstream(folder + "/out.csv", std::ios::binary) << earlier;
        // 50 ms a call for 400 calls: a run of 20 s that the signal cuts short.
        const Outcome outcome =
            RunAndInterrupt(folder,
                            {"--lib", FAKE_MODEL_PATH, "--params", "(Fake (slow 50))", "--step",
                             "400", "--block", "1", "--out", "out.csv"},
                            "out.csv.partial", signal_number);
        EXPECT_EQ(outcome.status, 128 + signal_number);
        EXPECT_FALSE(Exists(folder + "/out.csv.partial"));
        EXPECT_EQ(Contents(folder + "/out.csv"), earlier);
        // The partial file by the path it was written under.
        const std::string said =
            "ami_host: interrupted by signal " + std::to_string(signal_number) + "; removed ";
        const std::string removed = "/out.csv.partial\n";
        EXPECT_EQ(outcome.standard_error.rfind(said, 0), 0u) << outcome.standard_error;
        EXPECT_GE(outcome.standard_error.size(), said.size() + removed.size());
        EXPECT_EQ(outcome.standard_error.substr(outcome.standard_error.size() - removed.size()),
                  removed);
    }
}

}  // namespace
