/*
 * Writes a run's output file either in place or under "<target>.partial", renamed over the
 * resolved target once complete. Claim must run first: it sets the shown, target and write paths
 * and opens the file. Commit then flushes, closes and renames, and Abandon closes and deletes both
 * the partial file and the target unless the output is in place or already committed.
 */
#include "host/output_target.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include "host/windows_api.h"
#endif

namespace quillon_host {

namespace {

// Opens a new file for writing that an interrupt may delete while it is
// open.  Windows refuses to delete a file that another handle has open
// unless that handle allows it, which fopen's does not.
std::FILE* OpenDeletable(const std::string& path) {
#ifdef _WIN32
    const HANDLE handle =
        CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // Windows errors are mapped to errno so that Claim's strerror message works on both
        // platforms: a missing path gives ENOENT and anything else gives EACCES.
        errno = GetLastError() == ERROR_PATH_NOT_FOUND || GetLastError() == ERROR_FILE_NOT_FOUND
                    ? ENOENT
                    : EACCES;
        return nullptr;
    }
    // Once _open_osfhandle succeeds, the descriptor owns the handle, so a later failure closes the
    // descriptor and not the handle.
    const int descriptor =
        _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (descriptor == -1) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(descriptor, "wb");
    if (file == nullptr) {
        _close(descriptor);
    }
    return file;
#else
    return std::fopen(path.c_str(), "wb");
#endif
}

}  // namespace

bool OutputTarget::Claim(const std::string& path, std::string& error) {
    namespace fs = std::filesystem;
    shown_ = path;
    target_ = path;
    std::error_code ec;
    // With an error_code, a name not yet taken has the status not_found: it is neither a folder
    // nor existing, so it takes the ".partial" route.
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
        // If canonical fails, target_ keeps the path as given and the rename goes there.
        if (!ec) {
            target_ = resolved.string();
        }
    }
    write_path_ = in_place_ ? target_ : target_ + ".partial";
    file_ = in_place_ ? std::fopen(write_path_.c_str(), "wb") : OpenDeletable(write_path_);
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
    // errno is saved before fclose can overwrite it, so a failed flush reports its own cause
    // rather than fclose's.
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
    // target_ is empty only when Claim never ran, so abandoning an unclaimed output removes
    // nothing.
    if (!in_place_ && !committed_ && !target_.empty()) {
        std::remove(write_path_.c_str());
        std::remove(target_.c_str());
    }
}

OutputTarget::~OutputTarget() {
    // After Commit or Abandon, file_ is null, so a committed result is never removed here.
    if (file_ != nullptr) {
        Abandon();
    }
}

bool IsSameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    // The error_code overload yields false instead of throwing when either path does not exist.
    return std::filesystem::equivalent(a, b, ec);
}

}  // namespace quillon_host
