#include "host/ami_library.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace quillon_host {

namespace {

std::string DlError() {
    const char* text = dlerror();
    return text != nullptr ? text : "unknown loader error";
}

}  // namespace

std::unique_ptr<AmiLibrary> AmiLibrary::Load(const std::string& path, std::string& error) {
    if (path.empty()) {
        error = "model library path is empty";
        return nullptr;
    }
    // Checked first because dlopen's own text for a missing file is easy to
    // misread as a missing dependency of the library.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        error = "cannot load model library '" + path + "': " + std::strerror(errno);
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        error = "cannot load model library '" + path + "': not a regular file";
        return nullptr;
    }
    // dlopen searches the library path for a bare file name; a user naming a
    // file in the current directory means that file.
    const std::string load_path = path.find('/') == std::string::npos ? "./" + path : path;
    dlerror();
    void* handle = dlopen(load_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        error = "cannot load model library '" + path + "': " + DlError();
        return nullptr;
    }
    void* init = dlsym(handle, "AMI_Init");
    void* get_wave = dlsym(handle, "AMI_GetWave");
    void* close = dlsym(handle, "AMI_Close");
    std::string missing;
    for (const auto& [symbol, name] : {std::pair<void*, const char*>{init, "AMI_Init"},
                                       {get_wave, "AMI_GetWave"},
                                       {close, "AMI_Close"}}) {
        if (symbol == nullptr) {
            missing += missing.empty() ? name : std::string(", ") + name;
        }
    }
    if (!missing.empty()) {
        dlclose(handle);
        error = "model library '" + path + "' does not export " + missing;
        return nullptr;
    }
    // POSIX guarantees that a data pointer from dlsym converts to a function
    // pointer; the cast goes through reinterpret_cast for that reason.
    return std::unique_ptr<AmiLibrary>(new AmiLibrary(
        path, handle, reinterpret_cast<AmiInitFunction>(init),
        reinterpret_cast<AmiGetWaveFunction>(get_wave), reinterpret_cast<AmiCloseFunction>(close)));
}

AmiLibrary::AmiLibrary(std::string path, void* handle, AmiInitFunction init,
                       AmiGetWaveFunction get_wave, AmiCloseFunction close)
    : path_(std::move(path)), handle_(handle), init_(init), get_wave_(get_wave), close_(close) {}

AmiLibrary::~AmiLibrary() { dlclose(handle_); }

AmiInstance::~AmiInstance() { Close(); }

long AmiInstance::Init(const std::string& parameters, double sample_interval_s, double bit_time_s) {
    if (init_called_) {
        return 0;
    }
    init_called_ = true;
    // AMI_Init takes the parameter string as char*, so hand it a private copy.
    std::vector<char> parameters_in(parameters.begin(), parameters.end());
    parameters_in.push_back('\0');
    double impulse_matrix[1] = {1.0};
    char* parameters_out = nullptr;
    char* message = nullptr;
    init_result_ =
        library_.init_function()(impulse_matrix, 1, 0, sample_interval_s, bit_time_s,
                                 parameters_in.data(), &parameters_out, &handle_, &message);
    if (message != nullptr) {
        message_ = message;  // the model's text is valid only until AMI_Close
    }
    return init_result_;
}

void AmiInstance::ReserveBlock(long max_wave_size) {
    if (max_wave_size >= 0 && clock_times_.size() < static_cast<std::size_t>(max_wave_size) + 1) {
        clock_times_.resize(static_cast<std::size_t>(max_wave_size) + 1, 0.0);
    }
}

long AmiInstance::GetWave(double* wave, long wave_size) {
    if (init_result_ != 1 || handle_ == nullptr || closed_ || wave_size < 0) {
        return 0;
    }
    ReserveBlock(wave_size);
    char* parameters_out = nullptr;
    return library_.get_wave_function()(wave, wave_size, clock_times_.data(), &parameters_out,
                                        handle_);
}

long AmiInstance::Close() {
    if (!closed_ && handle_ != nullptr) {
        close_result_ = library_.close_function()(handle_);
    }
    closed_ = true;
    return close_result_;
}

}  // namespace quillon_host
