// tarnwell: runs a Tarnwell module on an image from the command line, as an image editor
// would run it on a layer with transparency.
//
//   tarnwell fill [--edition d|e|f | --module PATH] [--mask MASK] [--depth 8|16|32] [--quiet] IN OUT
//   tarnwell about [--edition d|e|f | --module PATH]
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "host/FilterHost.h"
#include "host/HostModule.h"
#include "host/ImageFiles.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The modules' maximum image size, pixels a side.
constexpr int64_t kMaxSide = 2000000;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitCancelled = 130;

const char kUsage[] =
    "usage: tarnwell fill [--edition d|e|f | --module PATH] [--mask MASK] [--depth 8|16|32] [--quiet] IN OUT\n"
    "       tarnwell about [--edition d|e|f | --module PATH]\n"
    "\n"
    "fill   fills the transparent areas of IN and writes the result to OUT.\n"
#ifdef TW_HAVE_PNG
    "       IN is a gray+alpha or RGBA image, 8 or 16 bits, as PNG or PAM (P7);\n"
    "       OUT is written as PAM when its name ends in .pam, as PNG when it ends in .png,\n"
    "       otherwise in the format of IN.\n"
#else
    "       IN is a gray+alpha or RGBA PAM image (P7, maxval 255 or 65535); OUT is written as PAM.\n"
#endif
    "       --mask MASK  limits the fill to a selection: a gray image of the same size\n"
    "                    (255 selected, 0 not selected).\n"
    "       --depth N    runs the filter on the layer at N bits per channel (8, 16 or 32);\n"
    "                    the result is written at 8 bits for 8, else at 16 bits.\n"
    "       --quiet      shows no progress bar.\n"
    "about  shows the module's about box.\n"
    "\n"
    "--edition picks the module built next to this program (default: e); --module names a module file.\n";

volatile std::sig_atomic_t cancelRequested = 0;
char tempPathForSignal[4096] = {};

extern "C" void OnInterrupt(int) {
    if (cancelRequested) {
        // A second Ctrl-C: the module did not stop; leave at once, without a partial file.
        if (tempPathForSignal[0]) std::remove(tempPathForSignal);
        std::_Exit(kExitCancelled);
    }
    cancelRequested = 1;
    std::signal(SIGINT, &OnInterrupt);
}

void Error(const std::string& message) { std::fprintf(stderr, "tarnwell: %s\n", message.c_str()); }

std::string ExecutableDirectory() {
#ifdef _WIN32
    char path[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string s(path, n < sizeof path ? n : 0);
    const size_t slash = s.find_last_of("\\/");
#else
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string s(path, n > 0 ? static_cast<size_t>(n) : 0);
    const size_t slash = s.rfind('/');
#endif
    return slash == std::string::npos ? std::string(".") : s.substr(0, slash);
}

std::string ModuleFileName(const std::string& edition) {
#ifdef _WIN32
    std::string ed(1, static_cast<char>(edition[0] - 'a' + 'A'));
#ifdef _WIN64
    if (edition == "f") return "Tarnwell F-150 64bit-test.8bf";  // the test build of the 32-bit edition
    return "Tarnwell " + ed + "-150 64bit.8bf";
#else
    if (edition == "f") return "Tarnwell F-150 32bit.8bf";
    return "Tarnwell " + ed + "-150 64bit.8bf";
#endif
#else
    return "tarnwell-" + edition + ".so";
#endif
}

bool FileExists(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

// The module of an edition: in the build tree's modules folder, next to this program, or in
// the folder compiled in.
bool FindModule(const std::string& edition, std::string& path) {
    const std::string name = ModuleFileName(edition);
    const std::string dir = ExecutableDirectory();
    std::vector<std::string> candidates = {dir + "/../modules/" + name, dir + "/" + name};
#ifdef TW_MODULE_DIR
    candidates.push_back(std::string(TW_MODULE_DIR) + "/" + name);
#endif
    for (const std::string& candidate : candidates)
        if (FileExists(candidate)) {
            path = candidate;
            return true;
        }
    std::string tried;
    for (const std::string& candidate : candidates) tried += "\n  " + candidate;
    Error("cannot find the module of edition " + edition + "; looked for" + tried);
    return false;
}

bool EndsWith(const std::string& s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i]) return false;
    return true;
}

std::string DescribeResult(int16_t result, const FilterHost& host) {
    switch (result) {
        case userCanceledErr:
            // Modules report a failed allocation as a cancel, too.
            if (!cancelRequested)
                return "the module stopped the run (it reports running out of memory this way; try a smaller layer)";
            return "cancelled";
        case memFullErr:
            return "not enough memory";
        case 1:
            return "the layer cannot be filled";
        case 3:
            return "not enough memory for the filter's buffers";
        case 999:
            return "not enough memory for the image";
        case filterBadParameters:
            return "the module found its settings missing (error -30100)";
        case filterBadMode:
            return "the module does not support this kind of image (error -30101)";
        case hostErrContinueLimit:
            return "the module kept asking for more image data; stopped";
        case errReportString: {
            const unsigned char* s = host.ErrorString();
            if (s[0]) return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
            return "the module reported an error";
        }
        default:
            if (result > 0) return "the module stopped with code " + std::to_string(result);
            return "the module failed with error " + std::to_string(result);
    }
}

// Draws a progress bar on stderr when it is a terminal.
struct ProgressBar {
    bool enabled = false;
    int shown = -1;
    void Update(int32_t done, int32_t total) {
        if (!enabled || total <= 0) return;
        const int64_t clamped = done < 0 ? 0 : done > total ? total : done;
        const int percent = static_cast<int>(clamped * 100 / total);
        if (percent == shown) return;
        shown = percent;
        char bar[41];
        const int filled = percent * 40 / 100;
        for (int i = 0; i < 40; ++i) bar[i] = i < filled ? '#' : '.';
        bar[40] = '\0';
        std::fprintf(stderr, "\rfilling [%s] %3d%%", bar, percent);
        std::fflush(stderr);
    }
    void End() {
        if (enabled && shown >= 0) std::fputc('\n', stderr);
    }
};

bool StderrIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

// The output goes to a new file next to OUT, renamed over OUT once it is complete.
struct TempOutput {
    std::string path;
    std::FILE* file = nullptr;

    bool Create(const std::string& out) {
        static unsigned counter = 0;
        for (int attempt = 0; attempt < 100; ++attempt) {
#ifdef _WIN32
            const int pid = _getpid();
#else
            const int pid = static_cast<int>(getpid());
#endif
            path = out + ".tmp" + std::to_string(pid) + "-" + std::to_string(counter++);
#ifdef _WIN32
            const int fd = _open(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
            if (fd >= 0) file = _fdopen(fd, "wb");
#else
            const int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0666);
            if (fd >= 0) file = fdopen(fd, "wb");
#endif
            if (file) {
                std::snprintf(tempPathForSignal, sizeof tempPathForSignal, "%s", path.c_str());
                return true;
            }
            if (fd >= 0 || errno != EEXIST) break;
        }
        Error("cannot write " + out + ": " + std::strerror(errno));
        path.clear();
        return false;
    }
    bool Commit(const std::string& out) {
        const bool closed = std::fclose(file) == 0;
        file = nullptr;
        if (!closed) {
            Error("cannot write " + out + ": " + std::strerror(errno));
            return false;
        }
#ifdef _WIN32
        const bool renamed = MoveFileExA(path.c_str(), out.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
        const bool renamed = std::rename(path.c_str(), out.c_str()) == 0;
#endif
        if (!renamed) {
            Error("cannot write " + out + ": " + std::strerror(errno));
            return false;
        }
        path.clear();
        tempPathForSignal[0] = '\0';
        return true;
    }
    ~TempOutput() {
        if (file) std::fclose(file);
        if (!path.empty()) std::remove(path.c_str());
        tempPathForSignal[0] = '\0';
    }
};

struct Options {
    std::string command;
    std::string edition = "e";
    std::string module;
    std::string mask;
    int32_t depth = 0;  // 0: the file's
    bool quiet = false;
    std::vector<std::string> files;
};

bool ParseOptions(int argc, char** argv, Options& o) {
    if (argc < 2) return false;
    o.command = argv[1];
    bool editionGiven = false;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        const size_t eq = arg.find('=');
        const bool takesValue = arg.rfind("--edition", 0) == 0 || arg.rfind("--module", 0) == 0 ||
                                arg.rfind("--mask", 0) == 0 || arg.rfind("--depth", 0) == 0;
        if (takesValue) {
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                Error(arg + " needs a value");
                return false;
            }
        }
        if (arg == "--edition") {
            if (value != "d" && value != "e" && value != "f") {
                Error("unknown edition '" + value + "' (use d, e or f)");
                return false;
            }
            o.edition = value;
            editionGiven = true;
        } else if (arg == "--module") {
            o.module = value;
        } else if (arg == "--mask") {
            o.mask = value;
        } else if (arg == "--depth") {
            if (value != "8" && value != "16" && value != "32") {
                Error("unknown depth '" + value + "' (use 8, 16 or 32)");
                return false;
            }
            o.depth = std::atoi(value.c_str());
        } else if (arg == "--quiet" || arg == "-q") {
            o.quiet = true;
        } else if (arg == "--") {
            for (++i; i < argc; ++i) o.files.push_back(argv[i]);
        } else if (arg.size() > 1 && arg[0] == '-') {
            Error("unknown option " + arg);
            return false;
        } else {
            o.files.push_back(arg);
        }
    }
    if (editionGiven && !o.module.empty()) {
        Error("give either --edition or --module, not both");
        return false;
    }
    return true;
}

bool LoadModule(const Options& o, HostModule& module) {
    std::string path = o.module;
    if (path.empty() && !FindModule(o.edition, path)) return false;
    std::string error;
    if (!module.Load(path, error)) {
        Error(error);
        return false;
    }
    return true;
}

int RunAbout(const Options& o) {
    if (!o.files.empty() || !o.mask.empty() || o.depth != 0) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    HostModule module;
    if (!LoadModule(o, module)) return kExitFailure;
    HostDocument none;
    FilterHost host(none);
    host.SetEntry(module.Entry());
    const int16_t result = host.RunAbout();
    if (result != noErr) {
        Error(DescribeResult(result, host));
        return kExitFailure;
    }
    return 0;
}

int RunFill(const Options& o) {
    if (o.files.size() != 2) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    const std::string& in = o.files[0];
    const std::string& out = o.files[1];

    HostDocument document;
    ImageFormat inFormat;
    std::string error;
    if (!ReadLayerImage(in, kMaxSide, document, inFormat, error)) {
        Error(error);
        return kExitFailure;
    }
    ImageFormat outFormat = EndsWith(out, ".pam") ? ImageFormat::Pam : EndsWith(out, ".png") ? ImageFormat::Png : inFormat;
    if (outFormat == ImageFormat::Png && !PngSupported()) {
        Error("this build writes PAM images only; name the output .pam");
        return kExitFailure;
    }
    if (!o.mask.empty() && !ReadMaskImage(o.mask, document.width, document.height, document.mask, error)) {
        Error(error);
        return kExitFailure;
    }
    if (o.depth != 0 && o.depth != document.depth) {
        try {
            document = ConvertHostDocumentDepth(document, o.depth);
        } catch (const std::bad_alloc&) {
            Error(in + " is too large to run at " + std::to_string(o.depth) + " bits");
            return kExitFailure;
        }
    }
    HostModule module;
    if (!LoadModule(o, module)) return kExitFailure;

    // Claim the output's temporary file first, so that an unwritable folder fails before the run.
    TempOutput temp;
    if (!temp.Create(out)) return kExitFailure;

    FilterHost host(document);
    host.SetEntry(module.Entry());
    host.cancelFlag = &cancelRequested;
    ProgressBar bar;
    bar.enabled = !o.quiet && StderrIsTerminal();
    host.onProgress = [&bar](int32_t done, int32_t total) { bar.Update(done, total); };

    std::signal(SIGINT, &OnInterrupt);
    const int16_t result = host.RunFilter();
    bar.End();
    if (result != noErr) {
        if (result == 1 && document.flat)
            Error(in + " has no alpha channel, so it is a background the filter cannot fill; give it an alpha "
                       "channel with transparent regions");
        else
            Error(DescribeResult(result, host));
        return result == userCanceledErr && cancelRequested ? kExitCancelled : kExitFailure;
    }
    if (!WriteLayerImage(temp.file, outFormat, document, error)) {
        Error("cannot write " + out + ": " + error);
        return kExitFailure;
    }
    if (!temp.Commit(out)) return kExitFailure;
    std::signal(SIGINT, SIG_DFL);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!ParseOptions(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    if (options.command == "fill") return RunFill(options);
    if (options.command == "about") return RunAbout(options);
    Error("unknown command '" + options.command + "'");
    std::fputs(kUsage, stderr);
    return kExitUsage;
}
