#include "host/output_target.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace quillon_host {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test; the process id keeps parallel runs apart.  Devices
// are reached through links inside it, so a fault that removed the output
// would remove a link, never the device itself.
class OutputTargetTest : public testing::Test {
  protected:
    void SetUp() override {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::path(testing::TempDir()) /
                  ("host_output_" + std::to_string(getpid()) + "_" + info->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string Path(const std::string& name) const { return (folder_ / name).string(); }

    static void WriteText(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string ReadText(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    fs::path folder_;
};

// How each kind of name is claimed, and what Commit and Abandon leave.
TEST_F(OutputTargetTest, WritesAFileAsPartialAndRenamesItOnCommit) {
    enum class Given { kNewName, kEarlierResult, kLinkToEarlierResult };
    enum class End { kCommit, kAbandon, kDestroy };
    struct Case {
        const char* name;
        Given given;
        End end;
        bool result_there;  // the name then holds the new text; else nothing is there
    };
    const Case cases[] = {
        {"new_committed", Given::kNewName, End::kCommit, true},
        {"new_abandoned", Given::kNewName, End::kAbandon, false},
        {"earlier_committed", Given::kEarlierResult, End::kCommit, true},
        // A run that stops early leaves no earlier result that could pass for its own.
        {"earlier_abandoned", Given::kEarlierResult, End::kAbandon, false},
        {"earlier_left_open", Given::kEarlierResult, End::kDestroy, false},
        {"link_committed", Given::kLinkToEarlierResult, End::kCommit, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = Path(std::string(c.name) + ".csv");
        // Through a link the file it points to is written, and the link stays.
        const std::string real = Path(std::string(c.name) + "_real.csv");
        const std::string written = c.given == Given::kLinkToEarlierResult ? real : out;
        if (c.given != Given::kNewName) {
            WriteText(written, "earlier\n");
        }
        if (c.given == Given::kLinkToEarlierResult) {
            fs::create_symlink(real, out);
        }
        {
            OutputTarget target;
            std::string error;
            ASSERT_TRUE(target.Claim(out, error)) << error;
            ASSERT_NE(target.file(), nullptr);
            // Nothing half written ever stands under the name.
            EXPECT_TRUE(fs::exists(written + ".partial"));
            std::fputs("new\n", target.file());
            if (c.end == End::kCommit) {
                EXPECT_TRUE(target.Commit(error)) << error;
            } else if (c.end == End::kAbandon) {
                target.Abandon();
            }
        }
        EXPECT_FALSE(fs::exists(written + ".partial"));
        EXPECT_EQ(fs::exists(written), c.result_there);
        if (c.result_there) {
            EXPECT_EQ(ReadText(written), "new\n");
        }
        EXPECT_EQ(fs::is_symlink(out), c.given == Given::kLinkToEarlierResult);
    }
}

// A device is written in place: no partial file beside it, never renamed
// over or removed.
TEST_F(OutputTargetTest, WritesADeviceInPlaceAndNeverRemovesIt) {
    const std::string null_device = Path("null");
    fs::create_symlink("/dev/null", null_device);
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "committed" : "abandoned");
        OutputTarget target;
        std::string error;
        ASSERT_TRUE(target.Claim(null_device, error)) << error;
        std::fputs("row\n", target.file());
        if (commit) {
            EXPECT_TRUE(target.Commit(error)) << error;
        } else {
            target.Abandon();
        }
        EXPECT_FALSE(fs::exists(null_device + ".partial"));
        EXPECT_TRUE(fs::is_symlink(null_device));
        EXPECT_TRUE(fs::is_character_file(null_device));
    }
}

TEST_F(OutputTargetTest, ReportsAnOutputThatCannotBeWritten) {
    const std::string full_device = Path("full");
    fs::create_symlink("/dev/full", full_device);
    // A write to /dev/full fails when the buffer is flushed, at Commit.
    OutputTarget full;
    std::string error;
    ASSERT_TRUE(full.Claim(full_device, error)) << error;
    std::fputs("row\n", full.file());
    EXPECT_FALSE(full.Commit(error));
    EXPECT_EQ(error, "cannot write output file '" + full_device + "': No space left on device");
    EXPECT_TRUE(fs::is_symlink(full_device));

    struct Case {
        std::string path;
        std::string error;
    };
    const Case cases[] = {
        {folder_.string(), "cannot write output file '" + folder_.string() + "': it is a folder"},
        {".", "cannot write output file '.': it is a folder"},
        {Path("missing/out.csv"),
         "cannot write output file '" + Path("missing/out.csv") + "': No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        OutputTarget target;
        EXPECT_FALSE(target.Claim(c.path, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(target.file(), nullptr);
    }
    EXPECT_TRUE(fs::is_directory(folder_));
}

TEST_F(OutputTargetTest, TellsWhenTwoNamesAreOneFile) {
    WriteText(Path("wave.csv"), "1\n");
    WriteText(Path("other.csv"), "1\n");
    fs::create_directories(Path("sub"));
    fs::create_symlink(Path("wave.csv"), Path("link.csv"));
    struct Case {
        std::string a;
        std::string b;
        bool same;
    };
    const Case cases[] = {
        {Path("wave.csv"), Path("wave.csv"), true},
        {Path("wave.csv"), Path("sub/../wave.csv"), true},
        {Path("link.csv"), Path("wave.csv"), true},
        {Path("wave.csv"), Path("other.csv"), false},
        // An output not yet there cannot be the input.
        {Path("wave.csv"), Path("new.csv"), false},
        {Path("new.csv"), Path("new.csv"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " " + c.b);
        EXPECT_EQ(IsSameFile(c.a, c.b), c.same);
    }
}

}  // namespace
}  // namespace quillon_host
