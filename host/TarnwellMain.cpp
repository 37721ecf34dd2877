// tarnwell: runs a Tarnwell module on an image from the command line, as an image editor
// would run it on a layer with transparency.
//
//   tarnwell fill [--edition d|e|f | --module PATH] [--mask MASK] [--depth 8|16|32] [--quiet] IN OUT
//   tarnwell about [--edition d|e|f | --module PATH]
//
// Exit status: 0 done, 1 failed, 2 refused command line, 3 out of memory, 130 cancelled
// (Ctrl-C); SIGTERM and SIGHUP end the program as those signals do, leaving no file behind.
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "host/FilterHost.h"
#include "host/HostModule.h"
#include "host/ImageFiles.h"
#include "host/OutputFile.h"
#include "host/RunProgress.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

// The modules' maximum image size, pixels a side.
constexpr int64_t MaxSide = 2000000;

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;
constexpr int ExitOutOfMemory = 3;
constexpr int ExitCancelled = 130;

const char Usage[] =
    "usage: tarnwell fill [--edition d|e|f | --module PATH] [--mask MASK] [--depth 8|16|32] [--quiet] IN OUT\n"
    "       tarnwell convert [--depth 8|16|32] [--quiet] IN OUT\n"
    "       tarnwell about [--edition d|e|f | --module PATH]\n"
    "       tarnwell --help\n"
    "\n"
    "fill   fills the transparent areas of IN and writes the result to OUT.\n"
#ifdef TW_HAVE_PNG
    "       IN is a PNG (any colour type; transparency from its alpha channel or its\n"
    "       transparent colour) or a PAM (P7) image, 8 or 16 bits. OUT is written as PNG or\n"
    "       PAM as its name ends in .png or .pam; a PNG keeps IN's colour profile, gamma,\n"
    "       chromaticities, physical size and text.\n"
#else
    "       IN is a gray+alpha or RGBA PAM image (P7, maxval 255 or 65535); OUT is written as PAM\n"
    "       and its name ends in .pam.\n"
#endif
    "       --mask MASK  limits the fill to a selection: a gray image of the same size\n"
    "                    (255 selected, 0 not selected).\n"
    "       --depth N    runs the filter on the layer at N bits per channel (8, 16 or 32);\n"
    "                    the result is written at 8 bits for 8, else at 16 bits.\n"
    "       --quiet      shows no progress bar.\n"
    "       Ctrl-C stops the run and leaves OUT as it was; a second Ctrl-C quits at once.\n"
    "convert reads IN as fill does and writes it to OUT unfilled: the same layer as a PNG or a PAM.\n"
    "about  shows the module's about box.\n"
    "\n"
    "--edition picks the module built next to this program (default: e); --module names a module file.\n"
    "Exit status: 0 done, 1 failed, 2 wrong command line, 3 out of memory, 130 cancelled.\n";

// ---- Signals: the handler only sets flags; the program acts on them. ----

volatile std::sig_atomic_t cancelRequested = 0;    // read by the module's abort test
volatile std::sig_atomic_t interruptCount = 0;     // Ctrl-C presses, up to 2
volatile std::sig_atomic_t terminatingSignal = 0;  // SIGTERM or SIGHUP

extern "C" void OnSignal(int sig) {
#ifdef _WIN32
    std::signal(sig, &OnSignal);  // the C runtime resets a handler on every signal
#endif
    if (sig == SIGINT) {
        if (interruptCount < 2) interruptCount = interruptCount + 1;
    } else {
        terminatingSignal = sig;
    }
    cancelRequested = 1;
}

void InstallSignalHandlers() {
#ifdef _WIN32
    std::signal(SIGINT, &OnSignal);
#else
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
#endif
}

// The output being written, shared with the watcher, which removes its temporary file before
// the program ends on a signal. The mutex keeps that from racing the rename.
std::mutex outputMutex;
OutputFile* liveOutput = nullptr;

// Ends the program as the signal does by default, with outputMutex held.
[[noreturn]] void DieOfSignal(int sig) {
    if (liveOutput && !liveOutput->TemporaryPath().empty()) std::remove(liveOutput->TemporaryPath().c_str());
    std::fflush(stderr);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    std::_Exit(128 + sig);
}

// ---- The console: messages, the progress bar, and the watcher that acts on signals. ----

std::mutex consoleMutex;
bool barOnScreen = false;
std::atomic<bool> stoppingAnnounced{false};

void ClearBarLocked() {
    if (!barOnScreen) return;
    std::fprintf(stderr, "\r%79s\r", "");
    barOnScreen = false;
}

void Message(const std::string& text) {
    std::lock_guard<std::mutex> lock(consoleMutex);
    ClearBarLocked();
    std::fprintf(stderr, "tarnwell: %s\n", text.c_str());
    std::fflush(stderr);
}

void Error(const std::string& message) { Message(message); }

void AnnounceStopping() {
    if (!stoppingAnnounced.exchange(true)) Message("stopping; press Ctrl-C again to quit at once");
}

bool StderrIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

std::string ElapsedText(std::chrono::steady_clock::duration d) {
    const long long s = std::chrono::duration_cast<std::chrono::seconds>(d).count();
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    return text;
}

// Runs beside the filter: draws the bar a few times a second, so that it moves (and its
// spinner turns) while the module reports nothing, and acts on the signal flags at once,
// whatever the module is doing.
class Watcher {
public:
    Watcher(const RunProgress& progress, bool showBar) : progress_(progress), showBar_(showBar) {
        thread_ = std::thread([this] { Loop(); });
    }
    ~Watcher() { Stop(false); }
    // Stops the watcher; a finished run gets its bar drawn full.
    void Stop(bool finished) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopped_) return;
            stopped_ = true;
        }
        wake_.notify_all();
        thread_.join();
        std::lock_guard<std::mutex> lock(consoleMutex);
        if (finished && showBar_) {
            Draw(ProgressSnapshot{RunStage::Done, 1.0});
            std::fputc('\n', stderr);
            barOnScreen = false;
        } else {
            ClearBarLocked();
        }
        std::fflush(stderr);
    }

private:
    void Loop() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stopped_) {
            lock.unlock();
            ActOnSignals();
            if (showBar_) {
                std::lock_guard<std::mutex> console(consoleMutex);
                Draw(progress_.Snapshot());
            }
            lock.lock();
            wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stopped_; });
        }
    }

    static void ActOnSignals() {
        if (const int sig = terminatingSignal) {
            std::lock_guard<std::mutex> lock(outputMutex);
            DieOfSignal(sig);
        }
        if (interruptCount >= 2) {
            // The module has not stopped yet: quit without it, leaving no partial file.
            std::lock_guard<std::mutex> lock(outputMutex);
            if (liveOutput && !liveOutput->TemporaryPath().empty())
                std::remove(liveOutput->TemporaryPath().c_str());
            Message("cancelled");
            std::_Exit(ExitCancelled);
        }
        if (interruptCount == 1) AnnounceStopping();
    }

    // With consoleMutex held.
    void Draw(const ProgressSnapshot& s) {
        static const char Spinner[] = "|/-\\";
        const int percent = static_cast<int>(s.fraction * 100.0);
        char bar[31];
        const int filled = static_cast<int>(s.fraction * 30.0);
        for (int i = 0; i < 30; ++i) bar[i] = i < filled ? '#' : '.';
        bar[30] = '\0';
        const std::string elapsed = ElapsedText(std::chrono::steady_clock::now() - started_);
        std::fprintf(stderr, "\r%-10s [%s] %3d%% %6s %c", RunStageName(s.stage), bar, percent, elapsed.c_str(),
                     s.stage == RunStage::Done ? ' ' : Spinner[tick_++ % 4]);
        std::fflush(stderr);
        barOnScreen = true;
    }

    const RunProgress& progress_;
    const bool showBar_;
    const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    unsigned tick_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    std::thread thread_;
};

// ---- Finding and loading the module. ----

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

// A module named without a folder is a file in the current one: the system's loader would
// search its library path for it instead.
std::string ModulePathAsFile(const std::string& path) {
#ifdef _WIN32
    if (path.find_first_of("\\/:") == std::string::npos) return ".\\" + path;
#else
    if (path.find('/') == std::string::npos) return "./" + path;
#endif
    return path;
}

bool EndsWith(const std::string& s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i]) return false;
    return true;
}

// What a module's result word means to the user, and the exit status it gives.
std::string DescribeResult(int16_t result, const FilterHost& host, int& status) {
    status = ExitFailure;
    switch (result) {
        case userCanceledErr:
            // The module's answer to a cancel, and to an allocation that failed during the run.
            if (cancelRequested) {
                status = ExitCancelled;
                return "cancelled";
            }
            status = ExitOutOfMemory;
            return "the module ran out of memory";
        case memFullErr:
            status = ExitOutOfMemory;
            return "not enough memory";
        case 1:
            return "the layer cannot be filled";
        case 3:
            status = ExitOutOfMemory;
            return "not enough memory for the filter's buffers";
        case 999:
            status = ExitOutOfMemory;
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

struct Options {
    std::string command;
    std::string edition = "e";
    bool editionGiven = false;
    std::string module;
    std::string mask;
    int32_t depth = 0;  // 0: the file's
    bool quiet = false;
    bool help = false;
    std::vector<std::string> files;
};

bool ParseOptions(int argc, char** argv, Options& o) {
    if (argc < 2) return false;
    o.command = argv[1];
    bool& editionGiven = o.editionGiven;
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
        } else if (arg == "--help" || arg == "-h") {
            o.help = true;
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
    std::string path = o.module.empty() ? std::string() : ModulePathAsFile(o.module);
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
        std::fputs(Usage, stderr);
        return ExitUsage;
    }
    HostModule module;
    if (!LoadModule(o, module)) return ExitFailure;
    HostDocument none;
    FilterHost host(none);
    host.SetEntry(module.Entry());
    // The module shows its about box on the console's error stream; asked for, it is output.
    std::fflush(stdout);
    std::fflush(stderr);
#ifdef _WIN32
    const int savedStderr = _dup(2);
    _dup2(1, 2);
#else
    const int savedStderr = dup(2);
    dup2(1, 2);
#endif
    const int16_t result = host.RunAbout();
    std::fflush(stderr);
#ifdef _WIN32
    _dup2(savedStderr, 2);
    _close(savedStderr);
#else
    dup2(savedStderr, 2);
    close(savedStderr);
#endif
    if (result != noErr) {
        int status;
        Error(DescribeResult(result, host, status));
        return status;
    }
    return 0;
}

// The temporary output under outputMutex, removed on every way out of the fill.
struct GuardedOutput {
    OutputFile file;
    bool Create(const std::string& out, std::string& error) {
        std::lock_guard<std::mutex> lock(outputMutex);
        liveOutput = &file;
        return file.Create(out, error);
    }
    bool Commit(std::string& error) {
        std::lock_guard<std::mutex> lock(outputMutex);
        return file.Commit(error);
    }
    ~GuardedOutput() {
        std::lock_guard<std::mutex> lock(outputMutex);
        file.Discard();
        liveOutput = nullptr;
    }
};

// A layer with no pixel of any opacity has no colour for the module to carry in.
bool HasNoOpaquePixel(const HostDocument& doc) {
    for (int32_t y = 0; y < doc.height; ++y)
        for (int32_t x = 0; x < doc.width; ++x)
            if (doc.Sample(x, y, doc.AlphaPlane()) > 0) return false;
    return true;
}

// fill, or with filter false convert: the same reading and writing without a module.
int RunFill(const Options& o, bool filter) {
    if (o.files.size() != 2 || (!filter && (!o.mask.empty() || !o.module.empty() || o.editionGiven))) {
        std::fputs(Usage, stderr);
        return ExitUsage;
    }
    const std::string& in = o.files[0];
    const std::string& out = o.files[1];

    // Refusals that need nothing read.
    ImageFormat outFormat = ImageFormat::Pam;
    if (EndsWith(out, ".png") && PngSupported()) {
        outFormat = ImageFormat::Png;
    } else if (!EndsWith(out, ".pam")) {
        Error("cannot write " + out + ": " +
              (PngSupported() ? "name the output .png or .pam, the formats this tool writes"
                              : "name the output .pam, the format this build writes"));
        return ExitUsage;
    }
    if (SameExistingFile(in, out) || (!o.mask.empty() && SameExistingFile(o.mask, out))) {
        Error(out + " is the input itself; write the result to another file");
        return ExitUsage;
    }

    InstallSignalHandlers();
    RunProgress progress;
    Watcher watcher(progress, !o.quiet && StderrIsTerminal());
    // What a cancel or a signal ends the run with; the output guard removes the temporary file.
    auto stopped = [] {
        if (const int sig = terminatingSignal) {
            std::lock_guard<std::mutex> lock(outputMutex);
            DieOfSignal(sig);
        }
        AnnounceStopping();
        Error("cancelled");
        return ExitCancelled;
    };
    auto keepGoing = [&progress](int64_t done, int64_t total) {
        progress.StageDone(static_cast<double>(done) / static_cast<double>(total));
        return cancelRequested == 0;
    };

    // The output's temporary file first, so that an unwritable folder fails before the run.
    GuardedOutput output;
    std::string error;
    if (!output.Create(out, error)) {
        Error(error);
        return ExitFailure;
    }

    HostDocument document;
    ImageFormat inFormat;
    ImageMetadata metadata;
    if (!ReadLayerImage(in, MaxSide, document, inFormat, error, &metadata, keepGoing)) {
        if (cancelRequested) return stopped();
        Error(error);
        return ExitFailure;
    }
    if (!o.mask.empty() && !ReadMaskImage(o.mask, document.width, document.height, document.mask, error)) {
        Error(error);
        return ExitFailure;
    }
    if (o.depth != 0 && o.depth != document.depth) {
        try {
            document = ConvertHostDocumentDepth(document, o.depth);
        } catch (const std::bad_alloc&) {
            Error(in + " is too large to run at " + std::to_string(o.depth) + " bits");
            return ExitOutOfMemory;
        }
    }
    if (!CheckLayerWritable(outFormat, document, error)) {
        Error("cannot write " + out + ": " + error);
        return ExitFailure;
    }
    // The layer to OUT, through the temporary file.
    auto writeResult = [&]() -> int {
        progress.Enter(RunStage::Writing);
        if (!WriteLayerImage(output.file.File(), outFormat, document, error, &metadata, keepGoing)) {
            if (cancelRequested) return stopped();
            Error("cannot write " + out + ": " + error);
            return ExitFailure;
        }
        if (cancelRequested) return stopped();
        if (!output.Commit(error)) {
            Error(error);
            return ExitFailure;
        }
        watcher.Stop(true);
        return 0;
    };
    if (!filter) return writeResult();
    HostModule module;
    if (!LoadModule(o, module)) return ExitFailure;
    if (cancelRequested) return stopped();
    const bool noColour = HasNoOpaquePixel(document);

    // A failed or cancelled run writes nothing: no copy of the layer is kept to undo it.
    HostSettings settings;
    settings.revertOnError = false;
    FilterHost host(document, settings);
    host.SetEntry(module.Entry());
    host.cancelFlag = &cancelRequested;
    progress.SetWorkArea(int64_t{document.width} * document.height);
    progress.Enter(RunStage::Loading);
    host.onProgress = [&progress](int32_t done, int32_t total) { progress.OnModuleProgress(done, total); };
    host.onAbortTest = [&progress] { progress.OnAbortTest(); };
    host.onAdvance = [&progress](const AdvanceRequest& request) { progress.OnAdvance(request); };
    const int16_t result = host.RunFilter();
    if (cancelRequested) return stopped();
    if (result != noErr) {
        watcher.Stop(false);
        int status = ExitFailure;
        if (result == 1 && document.flat)
            Error(in + " has no alpha channel, so it is a background the filter cannot fill; give it an alpha "
                       "channel with transparent regions");
        else
            Error(DescribeResult(result, host, status));
        return status;
    }

    const int status = writeResult();
    if (status != 0) return status;
    if (noColour)
        Error("warning: " + in + " has no opaque pixel to take colour from; the filled layer carries no colour of it");
    return 0;
}

bool WantsHelp(int argc, char** argv) {
    if (argc < 2) return false;
    const std::string first = argv[1];
    return first == "--help" || first == "-h" || first == "help";
}

}  // namespace

int main(int argc, char** argv) {
    if (WantsHelp(argc, argv)) {
        std::fputs(Usage, stdout);
        return 0;
    }
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fputs(Usage, stderr);
        return ExitUsage;
    }
    if (options.help && (options.command == "fill" || options.command == "convert" || options.command == "about")) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (options.command == "fill") return RunFill(options, true);
    if (options.command == "convert") return RunFill(options, false);
    if (options.command == "about") return RunAbout(options);
    Error("unknown command '" + options.command + "'");
    std::fputs(Usage, stderr);
    return ExitUsage;
}
