#include "host/ami_library.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include "host/windows_api.h"
#else
#include <dlfcn.h>
#endif

namespace quillon_host {

namespace {

// The platform's loader behind three calls: OpenLibrary (null and the
// loader's reason on failure), FindSymbol and CloseLibrary.
#ifdef _WIN32

std::string LastErrorText() {
    const DWORD code = GetLastError();
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result = length != 0 && text != nullptr ? std::string(text, length)
                                                        : "Windows error " + std::to_string(code);
    LocalFree(text);
    // System texts end in ".\r\n"; the caller's line has its own end.
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) {
        result.pop_back();
    }
    return result;
}

void* OpenLibrary(const std::string& path, std::string& cause) {
    // LoadLibrary looks for a relative name in the program's folder, the
    // system folders and PATH before the current directory; the full path
    // makes it load the very file named, and LOAD_WITH_ALTERED_SEARCH_PATH
    // looks for the library's own dependencies beside it.
    const DWORD size = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) {
        cause = LastErrorText();
        return nullptr;
    }
    std::string full_path(size, '\0');
    full_path.resize(GetFullPathNameA(path.c_str(), size, &full_path[0], nullptr));
    // A broken image would otherwise stop a batch run at an error dialog.
    DWORD old_mode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &old_mode);
    HMODULE module = LoadLibraryExA(full_path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) {
        cause = LastErrorText();
    }
    SetThreadErrorMode(old_mode, nullptr);
    return reinterpret_cast<void*>(module);
}

void* FindSymbol(void* handle, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

void CloseLibrary(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }

#else

std::string DlError() {
    const char* text = dlerror();
    return text != nullptr ? text : "unknown loader error";
}

void* OpenLibrary(const std::string& path, std::string& cause) {
    // dlopen searches the library path for a bare file name; a user naming a
    // file in the current directory means that file.
    const std::string load_path = path.find('/') == std::string::npos ? "./" + path : path;
    dlerror();
    void* handle = dlopen(load_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        cause = DlError();
    }
    return handle;
}

void* FindSymbol(void* handle, const char* name) { return dlsym(handle, name); }

void CloseLibrary(void* handle) { dlclose(handle); }

#endif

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
    std::string cause;
    void* handle = OpenLibrary(path, cause);
    if (handle == nullptr) {
        error = "cannot load model library '" + path + "': " + cause;
        return nullptr;
    }
    void* init = FindSymbol(handle, "AMI_Init");
    void* get_wave = FindSymbol(handle, "AMI_GetWave");
    void* close = FindSymbol(handle, "AMI_Close");
    std::string missing;
    for (const auto& [symbol, name] : {std::pair<void*, const char*>{init, "AMI_Init"},
                                       {get_wave, "AMI_GetWave"},
                                       {close, "AMI_Close"}}) {
        if (symbol == nullptr) {
            missing += missing.empty() ? name : std::string(", ") + name;
        }
    }
    if (!missing.empty()) {
        CloseLibrary(handle);
        error = "model library '" + path + "' does not export " + missing;
        return nullptr;
    }
    // POSIX guarantees that a data pointer from dlsym converts to a function
    // pointer, and GetProcAddress's result is a function pointer to begin
    // with; the cast goes through reinterpret_cast for that reason.
    return std::unique_ptr<AmiLibrary>(new AmiLibrary(
        path, handle, reinterpret_cast<AmiInitFunction>(init),
        reinterpret_cast<AmiGetWaveFunction>(get_wave), reinterpret_cast<AmiCloseFunction>(close)));
}

AmiLibrary::AmiLibrary(std::string path, void* handle, AmiInitFunction init,
                       AmiGetWaveFunction get_wave, AmiCloseFunction close)
    : path_(std::move(path)), handle_(handle), init_(init), get_wave_(get_wave), close_(close) {}

AmiLibrary::~AmiLibrary() { CloseLibrary(handle_); }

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
