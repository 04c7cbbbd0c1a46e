#include "host/output_target.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace quillon_host {

bool OutputTarget::Claim(const std::string& path, std::string& error) {
    namespace fs = std::filesystem;
    shown_ = path;
    target_ = path;
    std::error_code ec;
    const fs::file_status status = fs::status(fs::path(path), ec);
    if (fs::is_directory(status)) {
        error = "cannot write output file '" + path + "': it is a folder";
        return false;
    }
    in_place_ = fs::exists(status) && !fs::is_regular_file(status);
    if (fs::is_regular_file(status)) {
        // Through a link, the rename replaces the file it points to and
        // the link stays.
        const fs::path resolved = fs::canonical(fs::path(path), ec);
        if (!ec) {
            target_ = resolved.string();
        }
    }
    write_path_ = in_place_ ? target_ : target_ + ".partial";
    file_ = std::fopen(write_path_.c_str(), "wb");
    if (file_ == nullptr) {
        error = "cannot write output file '" + path + "': " + std::strerror(errno);
        return false;
    }
    return true;
}

bool OutputTarget::Commit(std::string& error) {
    std::FILE* file = file_;
    file_ = nullptr;
    const bool written = std::fflush(file) == 0 && !std::ferror(file);
    const int write_errno = errno;
    if (std::fclose(file) != 0 || !written) {
        error = "cannot write output file '" + shown_ +
                "': " + std::strerror(written ? errno : write_errno);
        Abandon();
        return false;
    }
    if (!in_place_) {
        std::error_code ec;
        std::filesystem::rename(write_path_, target_, ec);
        if (ec) {
            error = "cannot write output file '" + shown_ + "': " + ec.message();
            Abandon();
            return false;
        }
    }
    committed_ = true;
    return true;
}

void OutputTarget::Abandon() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!in_place_ && !committed_ && !target_.empty()) {
        std::remove(write_path_.c_str());
        std::remove(target_.c_str());
    }
}

OutputTarget::~OutputTarget() {
    if (file_ != nullptr) {
        Abandon();
    }
}

bool IsSameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec);
}

}  // namespace quillon_host
