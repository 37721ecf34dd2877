// The tarnwell command line as a user meets it: bad input gets a clear message and a non-zero
// status, a run that fails or is cancelled leaves no file behind, a good run writes OUT.
// A small stand-in module (fake/FakeModule.cpp) plays the module's part.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "host/ImageFiles.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status;
    std::string output;  // stdout and stderr
};

struct CommandLine : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) /
              ("tw_cli_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string P(const std::string& name) const { return (dir / name).string(); }

    Outcome Run(const std::string& args, const char* fakeMode = "invert") const {
        const std::string command = "TW_FAKE_MODULE=" + std::string(fakeMode) + " '" TW_TARNWELL "' " + args + " 2>&1";
        Outcome o{};
        std::FILE* pipe = popen(command.c_str(), "r");
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) o.output.append(buffer, n);
        const int status = pclose(pipe);
        o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return o;
    }
    std::string Fill(const std::string& in, const std::string& out, const std::string& extra = "") const {
        return "fill --module '" TW_FAKE_MODULE_PATH "' " + extra + " '" + P(in) + "' '" + P(out) + "'";
    }
    // Only the files the test made itself: no output, no temporary file.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    void WriteLayer(const std::string& name, const HostDocument& doc) const {
        std::FILE* f = std::fopen(P(name).c_str(), "wb");
        std::string error;
        ASSERT_TRUE(WriteLayerImage(f, name.size() > 4 && name.substr(name.size() - 4) == ".pam" ? ImageFormat::Pam
                                                                                                 : ImageFormat::Png,
                                    doc, error));
        std::fclose(f);
    }
    void WriteText(const std::string& name, const std::string& text) const {
        std::ofstream(P(name), std::ios::binary) << text;
    }
};

HostDocument Layer(int32_t depth) {
    HostDocument doc = MakeHostDocument(7, 5, true, depth);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x) {
            doc.SetSample(x, y, 0, x * 10);
            doc.SetSample(x, y, 1, y * 20);
            doc.SetSample(x, y, 2, 100);
            doc.SetSample(x, y, 3, x < 3 ? 0 : doc.FullScale());
        }
    return doc;
}

TEST_F(CommandLine, BadInputGetsAClearMessage) {
    WriteText("text.png", "hello");
    WriteText("big.pam", "P7\nWIDTH 2000001\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n");
    struct Case {
        std::string in;
        const char* message;
    } cases[] = {
        {"missing.png", "cannot open"},
        {"text.png", "is not a PNG image"},
        {"big.pam", "at most 2000000 pixels a side"},
    };
    for (const Case& c : cases) {
        const Outcome o = Run(Fill(c.in, "out.png"));
        EXPECT_EQ(o.status, 1) << c.in;
        EXPECT_NE(o.output.find(c.message), std::string::npos) << o.output;
        EXPECT_NE(o.output.find("tarnwell: "), std::string::npos) << o.output;
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{"big.pam", "text.png"}));
}

// A file without alpha is a background: the module itself refuses it with its alert.
TEST_F(CommandLine, BackgroundWithoutAlphaIsRefusedByTheModule) {
    WriteText("rgb.pam", "P7\nWIDTH 2\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\nabcdef");
    const Outcome o =
        Run("fill --module '" TW_MODULE_DIR "/tarnwell-e.so' '" + P("rgb.pam") + "' '" + P("out.png") + "'");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.output.find("Needs Transparency"), std::string::npos) << o.output;
    EXPECT_NE(o.output.find("has no alpha channel"), std::string::npos) << o.output;
    EXPECT_EQ(Files(), (std::vector<std::string>{"rgb.pam"}));
}

TEST_F(CommandLine, UsageErrors) {
    EXPECT_EQ(Run("").status, 2);
    EXPECT_EQ(Run("fill only-one.png").status, 2);
    EXPECT_EQ(Run("paint a b").status, 2);
    const Outcome o = Run("fill --edition x a.png b.png");
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.output.find("unknown edition"), std::string::npos);
    EXPECT_EQ(Run("--help").status, 0);
}

TEST_F(CommandLine, MissingModuleAndMismatchedMask) {
    WriteLayer("in.png", Layer(8));
    Outcome o = Run("fill --module '" + P("nothing.so") + "' '" + P("in.png") + "' '" + P("out.png") + "'");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.output.find("cannot load the module"), std::string::npos) << o.output;
    WriteText("mask.pam", "P7\nWIDTH 2\nHEIGHT 2\nDEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\nabcd");
    o = Run(Fill("in.png", "out.png", "--mask '" + P("mask.pam") + "'"));
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.output.find("is 2 x 2 pixels, the image 7 x 5"), std::string::npos) << o.output;
    EXPECT_EQ(Files(), (std::vector<std::string>{"in.png", "mask.pam"}));
}

TEST_F(CommandLine, FillWritesTheResultInTheChosenFormat) {
    for (int32_t depth : {8, 16}) {
        WriteLayer("in.png", Layer(depth));
        const Outcome o = Run(Fill("in.png", "out.pam"));
        ASSERT_EQ(o.status, 0) << o.output;
        HostDocument out;
        ImageFormat format;
        std::string error;
        ASSERT_TRUE(ReadLayerImage(P("out.pam"), 2000000, out, format, error)) << error;
        EXPECT_EQ(format, ImageFormat::Pam);
        EXPECT_EQ(out.depth, depth);
        const double full = out.FullScale();
        EXPECT_EQ(out.Sample(4, 2, 0), full - 40);
        EXPECT_EQ(out.Sample(4, 2, 1), full - 40);
        EXPECT_EQ(out.Sample(1, 3, 3), full);
        EXPECT_EQ(Files(), (std::vector<std::string>{"in.png", "out.pam"}));
        fs::remove(P("out.pam"));
    }
}

TEST_F(CommandLine, TheLayerCanRunAtAnotherDepth) {
    WriteLayer("in.png", Layer(8));
    const Outcome o = Run(Fill("in.png", "out.png", "--depth 32"));
    ASSERT_EQ(o.status, 0) << o.output;
    HostDocument out;
    ImageFormat format;
    std::string error;
    ASSERT_TRUE(ReadLayerImage(P("out.png"), 2000000, out, format, error)) << error;
    EXPECT_EQ(out.depth, 16);
    EXPECT_EQ(out.Sample(4, 2, 0), std::lround((1 - 40 / 255.0) * 32768));
    EXPECT_EQ(out.Sample(0, 0, 3), 32768);
    EXPECT_EQ(Run(Fill("in.png", "out.png", "--depth 12")).status, 2);
}

TEST_F(CommandLine, FailedOrCancelledRunsLeaveNoFile) {
    WriteLayer("in.png", Layer(8));
    WriteText("keep.png", "the user's old file");
    struct Case {
        const char* mode;
        int status;
        const char* message;
    } cases[] = {
        {"refuse", 1, "the layer cannot be filled"},
        {"fail-late", 1, "not enough memory"},
        {"interrupt", 130, "cancelled"},
        // -128 without Ctrl-C: the module gave up (it reports a failed allocation as a cancel).
        {"stop", 1, "the module stopped the run"},
    };
    for (const Case& c : cases) {
        Outcome o = Run(Fill("in.png", "out.png"), c.mode);
        EXPECT_EQ(o.status, c.status) << c.mode << ": " << o.output;
        EXPECT_NE(o.output.find(c.message), std::string::npos) << o.output;
        if (c.status == 1) {
            EXPECT_EQ(o.output.find("cancelled"), std::string::npos) << o.output;
        }
        o = Run(Fill("in.png", "keep.png"), c.mode);
        EXPECT_EQ(o.status, c.status);
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{"in.png", "keep.png"}));
    std::ifstream keep(P("keep.png"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(keep), {}), "the user's old file");
}

TEST_F(CommandLine, EditionModulesAreFoundNextToTheProgram) {
    WriteLayer("in.pam", Layer(8));
    // The modules of the build are still stand-ins; the run must find and load one.
    const Outcome o = Run("fill --edition e '" + P("in.pam") + "' '" + P("out.pam") + "'");
    EXPECT_EQ(o.status, 0) << o.output;
    EXPECT_TRUE(fs::exists(P("out.pam")));
}

}  // namespace
