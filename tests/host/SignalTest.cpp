// Signals reach the tarnwell program while it reads, runs the module and writes, and each
// leaves the disk as it was: no temporary file, an old output untouched. Ctrl-C is a cancel
// (said at once, exit status 130, a second one quits at once); SIGTERM and SIGHUP end the
// program as they do by default. The program runs as a child process; a FIFO as its input, or
// the stand-in module raising the signal itself, fixes the moment without sleeping.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/ImageFiles.h"
#include "tests/host/TestFiles.h"
#include "tests/host/ToolProcess.h"

namespace {

namespace fs = std::filesystem;

const char OldOutput[] = "the user's old file";

struct Signals : TestFolder {
    Signals() : TestFolder("tw_sig_") {}
    void SetUp() override {
        TestFolder::SetUp();
        std::ofstream(P("keep.png"), std::ios::binary) << OldOutput;
    }
    std::string Kept() const {
        std::ifstream in(P("keep.png"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // A layer as PNG bytes, large enough that its rows come in many reads.
    static std::string LayerBytes() {
        HostDocument doc = MakeHostDocument(300, 200, true, 8);
        for (int32_t y = 0; y < 200; ++y)
            for (int32_t x = 0; x < 300; ++x)
                for (int32_t p = 0; p < 4; ++p) doc.SetSample(x, y, p, (x * 7 + y * 3 + p * 50) % 256);
        std::FILE* f = std::tmpfile();
        std::string error;
        EXPECT_TRUE(WriteLayerImage(f, ImageFormat::Png, doc, error)) << error;
        std::rewind(f);
        std::string bytes;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
        std::fclose(f);
        return bytes;
    }
    std::vector<std::string> FillArgs(const std::string& in) const {
        return {"fill", "--module", TW_FAKE_MODULE_PATH, P(in), P("keep.png")};
    }
};

// While the input is read: the program waits on a FIFO that holds half the file.
TEST_F(Signals, WhileTheInputIsRead) {
    const std::string layer = LayerBytes();
    struct Case {
        int sig;
        int status;  // exit status, -1: ended by the signal
    } cases[] = {{SIGTERM, -1}, {SIGHUP, -1}, {SIGINT, 130}};
    for (const Case& c : cases) {
        ASSERT_EQ(mkfifo(P("in.png").c_str(), 0600), 0);
        ToolProcess tool(FillArgs("in.png"), {"TW_FAKE_MODULE=invert"});
        const int fifo = open(P("in.png").c_str(), O_WRONLY);  // returns once the program opened it
        ASSERT_GE(fifo, 0);
        // The temporary output is made before the input is opened, so the signal finds one.
        ASSERT_EQ(write(fifo, layer.data(), layer.size() / 2), static_cast<ssize_t>(layer.size() / 2));
        tool.Signal(c.sig);
        if (c.sig == SIGINT) {
            EXPECT_TRUE(tool.WaitForError("stopping"));
        }
        close(fifo);  // the rest never comes
        const ToolResult r = tool.Finish();
        if (c.status < 0) {
            EXPECT_EQ(r.signal, c.sig) << r.err;
        } else {
            EXPECT_EQ(r.exitStatus, c.status) << r.err;
            EXPECT_NE(r.err.find("cancelled"), std::string::npos) << r.err;
        }
        fs::remove(P("in.png"));
        EXPECT_EQ(Files(), std::vector<std::string>{"keep.png"}) << "signal " << c.sig;
        EXPECT_EQ(Kept(), OldOutput);
    }
}

// While the module runs, and after it finished but before the output is in place: the
// stand-in module raises the signal itself.
TEST_F(Signals, WhileTheModuleRunsAndAfterIt) {
    std::ofstream(P("in.png"), std::ios::binary) << LayerBytes();
    struct Case {
        const char* mode;
        int sig;
        int status;
    } cases[] = {
        {"interrupt", SIGINT, 130},
        {"term-in-run", SIGTERM, -1},
        {"interrupt-at-finish", SIGINT, 130},
        {"term-at-finish", SIGTERM, -1},
    };
    for (const Case& c : cases) {
        const ToolResult r = RunTool(FillArgs("in.png"), {std::string("TW_FAKE_MODULE=") + c.mode});
        if (c.status < 0) {
            EXPECT_EQ(r.signal, c.sig) << c.mode << ": " << r.err;
        } else {
            EXPECT_EQ(r.exitStatus, c.status) << c.mode << ": " << r.err;
            EXPECT_NE(r.err.find("stopping"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("cancelled"), std::string::npos) << r.err;
        }
        EXPECT_EQ(Files(), (std::vector<std::string>{"in.png", "keep.png"})) << c.mode;
        EXPECT_EQ(Kept(), OldOutput) << c.mode;
    }
}

// A module that never asks the host again: the first Ctrl-C is answered at once, the second
// quits without it.
TEST_F(Signals, CtrlCTwiceQuitsAModuleThatDoesNotStop) {
    std::ofstream(P("in.png"), std::ios::binary) << LayerBytes();
    ToolProcess tool(FillArgs("in.png"), {"TW_FAKE_MODULE=interrupt-stuck"});
    ASSERT_TRUE(tool.WaitForError("stopping; press Ctrl-C again to quit at once"));
    tool.Signal(SIGINT);
    const ToolResult r = tool.Finish();
    EXPECT_EQ(r.exitStatus, 130) << r.err;
    EXPECT_EQ(Files(), (std::vector<std::string>{"in.png", "keep.png"}));
    EXPECT_EQ(Kept(), OldOutput);
}

}  // namespace
