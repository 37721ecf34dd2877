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
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "host/ImageFiles.h"
#include "tests/host/TestFiles.h"
#include "tests/host/ToolProcess.h"

namespace {

namespace fs = std::filesystem;

// Result of Run: status is the exit code, or -1 when the process did not exit normally, such as
// when killed by a signal.
struct Outcome {
    int status;
    std::string output;  // stdout and stderr
};

// Fixture for the shell-driven tests: Run starts the tarnwell program through popen, and the
// helpers build argument strings and write input files into the test folder.
struct CommandLine : TestFolder {
    CommandLine() : TestFolder("tw_cli_") {}

    // Sets TW_FAKE_MODULE for the child to choose the fake module's behaviour, merges stderr into
    // stdout with 2>&1 and reads the pipe to its end before pclose waits for the exit. args is
    // pasted into the shell line unquoted, so callers quote paths themselves, as Fill does.
    Outcome Run(const std::string& args, const char* fakeMode = "invert") const {
        const std::string command = "TW_FAKE_MODULE=" + std::string(fakeMode) + " '" TW_TARNWELL "' " + args + " 2>&1";
        Outcome o{};
        std::FILE* pipe = popen(command.c_str(), "r");
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) o.output.append(buffer, n);
        const int status = pclose(pipe);
        // pclose gives a wait status, not an exit code; WEXITSTATUS is read only when WIFEXITED
        // holds.
        o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return o;
    }
    // extra sits between the module and the paths, unquoted, so an option carrying a path must
    // bring its own quotes, as in "--mask '<path>'".
    std::string Fill(const std::string& in, const std::string& out, const std::string& extra = "") const {
        return "fill --module '" TW_FAKE_MODULE_PATH "' " + extra + " '" + P(in) + "' '" + P(out) + "'";
    }
    // The format follows the name's last four characters: "in.pam" is written as PAM, "in.png" or
    // any other name as PNG.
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

// A 7 x 5 layer with known samples: red x*10 (0 to 60), green y*20 (0 to 80), blue 100, and alpha
// zero in columns 0 to 2 and full scale in columns 3 to 6, so a fill has transparent pixels to
// work on. Pixel (4,2) holds red 40 and green 40, the values later checks expect inverted.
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

// Every case exits 1 with a message that starts with "tarnwell: ", and no out.png appears: the
// folder still holds only the two written inputs.
TEST_F(CommandLine, BadInputGetsAClearMessage) {
    WriteText("text.png", "hello");
    // The header claims a width of 2000001, one past the limit, and carries no pixel data, so the
    // expected size message comes from the header alone.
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
    // The real edition E module, not the fake one, since the alert checked here is the module's
    // own.
    const Outcome o =
        Run("fill --module '" TW_MODULE_DIR "/tarnwell-e.so' '" + P("rgb.pam") + "' '" + P("out.png") + "'");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.output.find("Needs Transparency"), std::string::npos) << o.output;
    EXPECT_NE(o.output.find("has no alpha channel"), std::string::npos) << o.output;
    EXPECT_EQ(Files(), (std::vector<std::string>{"rgb.pam"}));
}

// Usage mistakes (no command, a missing argument, an unknown command or edition) exit 2; --help
// exits 0.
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
    // A one-channel 2 x 2 mask, four bytes of data, set against the 7 x 5 layer.
    WriteText("mask.pam", "P7\nWIDTH 2\nHEIGHT 2\nDEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\nabcd");
    o = Run(Fill("in.png", "out.png", "--mask '" + P("mask.pam") + "'"));
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.output.find("is 2 x 2 pixels, the image 7 x 5"), std::string::npos) << o.output;
    // Neither failure leaves out.png behind.
    EXPECT_EQ(Files(), (std::vector<std::string>{"in.png", "mask.pam"}));
}

TEST_F(CommandLine, FillWritesTheResultInTheChosenFormat) {
    // For each depth the output keeps the input's depth and takes its format from OUT's extension,
    // here PAM.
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
        // Layer has red and green 40 at (4,2), so the "invert" mode should give full - 40 for
        // both; (1,3) was transparent and should come out opaque.
        EXPECT_EQ(out.Sample(4, 2, 0), full - 40);
        EXPECT_EQ(out.Sample(4, 2, 1), full - 40);
        EXPECT_EQ(out.Sample(1, 3, 3), full);
        EXPECT_EQ(Files(), (std::vector<std::string>{"in.png", "out.pam"}));
        fs::remove(P("out.pam"));
    }
}

TEST_F(CommandLine, TheLayerCanRunAtAnotherDepth) {
    WriteLayer("in.png", Layer(8));
    // --depth 32 runs the layer at 32 bits; the PNG written is read back as 16-bit.
    const Outcome o = Run(Fill("in.png", "out.png", "--depth 32"));
    ASSERT_EQ(o.status, 0) << o.output;
    HostDocument out;
    ImageFormat format;
    std::string error;
    ASSERT_TRUE(ReadLayerImage(P("out.png"), 2000000, out, format, error)) << error;
    EXPECT_EQ(out.depth, 16);
    // The expected values sit on a 32768 scale: red 40 of 255 inverted is round((1 - 40/255) *
    // 32768) = round(27628.2) = 27628, and an opaque alpha reads 32768.
    EXPECT_EQ(out.Sample(4, 2, 0), std::lround((1 - 40 / 255.0) * 32768));
    EXPECT_EQ(out.Sample(0, 0, 3), 32768);
    // 12 is not an accepted depth, so it is a usage error.
    EXPECT_EQ(Run(Fill("in.png", "out.png", "--depth 12")).status, 2);
}

// convert writes the layer as it was read, in the format OUT names, and takes no module.
TEST_F(CommandLine, ConvertWritesTheLayerUnfilled) {
    // Round trip per depth and per output format: the pixels read back must equal the layer
    // written, sample for sample.
    for (int32_t depth : {8, 16}) {
        SCOPED_TRACE(depth);
        const HostDocument layer = Layer(depth);
        WriteLayer("in.png", layer);
        for (const char* out : {"out.pam", "out.png"}) {
            const Outcome o = Run("convert '" + P("in.png") + "' '" + P(out) + "'");
            ASSERT_EQ(o.status, 0) << o.output;
            HostDocument back;
            ImageFormat format;
            std::string error;
            ASSERT_TRUE(ReadLayerImage(P(out), 2000000, back, format, error)) << error;
            EXPECT_EQ(format, std::string(out) == "out.pam" ? ImageFormat::Pam : ImageFormat::Png);
            EXPECT_EQ(back.pixels, layer.pixels);
            fs::remove(P(out));
        }
    }
    // A module, an edition or a selection has no place in a conversion; nor has a missing OUT.
    const std::string files = " '" + P("in.png") + "' '" + P("o.png") + "'";
    // Each of these options exits 2, the usage status, and o.png is never written.
    for (const char* extra : {"--edition d", "--module x.so", "--mask m.png"})
        EXPECT_EQ(Run(std::string("convert ") + extra + files).status, 2) << extra;
    EXPECT_EQ(Run("convert '" + P("in.png") + "'").status, 2);
    EXPECT_EQ(Files(), (std::vector<std::string>{"in.png"}));
}

// Each fake mode runs twice, once to a new out.png and once over keep.png; either way the status
// and message match the case, no out.png is left and keep.png keeps its old bytes.
TEST_F(CommandLine, FailedOrCancelledRunsLeaveNoFile) {
    WriteLayer("in.png", Layer(8));
    WriteText("keep.png", "the user's old file");
    struct Case {
        const char* mode;
        int status;
        const char* message;
    } cases[] = {
        {"refuse", 1, "the layer cannot be filled"},
        {"fail-late", 3, "not enough memory"},
        {"interrupt", 130, "cancelled"},
        // -128 without Ctrl-C: the module gave up (it reports a failed allocation as a cancel).
        {"stop", 3, "the module ran out of memory"},
    };
    for (const Case& c : cases) {
        Outcome o = Run(Fill("in.png", "out.png"), c.mode);
        EXPECT_EQ(o.status, c.status) << c.mode << ": " << o.output;
        EXPECT_NE(o.output.find(c.message), std::string::npos) << o.output;
        // Only the interrupt case, status 130, may print "cancelled"; the other failures must not
        // be worded as a cancel.
        if (c.status != 130) {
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

// Empty when the file cannot be opened, so a missing file and an empty one look alike to the
// checks that use it.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One use of the command line: what is on disk before, the command, and what the user must
// see: the exit status, a message (on standard error, or output for help and about), the files
// left in the folder (no temporary file among them) and anything else to check on them.
struct UseCase {
    const char* name;
    std::function<void(CommandLine&)> setup;
    // Built at run time because the paths depend on the test folder.
    std::function<std::vector<std::string>(CommandLine&)> args;
    const char* fakeMode;
    int status;
    // An empty message matches any output, since find("") returns 0, so such cases check no text.
    const char* message;
    // Chooses the stream searched for message; when true, stderr must also be empty.
    bool messageOnStdout;
    // The expected folder listing in sorted order, compared whole with Files().
    std::vector<std::string> files;
    // Optional further checks after the run; nullptr skips them.
    std::function<void(CommandLine&)> check;
    // Runs the tool with the test folder as working directory so relative names such as "fake.so"
    // resolve there.
    bool runInFolder = false;
};

// Arguments go to RunTool as a vector, so unlike Fill the paths need no shell quotes.
std::vector<std::string> FillArgs(CommandLine& t, const std::string& in, const std::string& out) {
    return {"fill", "--module", TW_FAKE_MODULE_PATH, t.P(in), t.P(out)};
}

const char OldOutput[] = "the user's old file";

// The common starting state: a fillable in.png and a keep.png holding OldOutput, to show whether a
// run touched it.
void Usual(CommandLine& t) {
    t.WriteLayer("in.png", Layer(8));
    t.WriteText("keep.png", OldOutput);
}

void ExpectUntouched(CommandLine& t) {
    EXPECT_EQ(ReadBytes(t.P("keep.png")), OldOutput);
}

// Reads with the 2000000-a-side limit and checks the width and that pixel (0,0) is opaque; in
// Layer that pixel starts transparent, so opacity there shows the fill reached it.
void ExpectFilledImage(const std::string& path, int32_t width) {
    HostDocument out;
    ImageFormat format;
    std::string error;
    ASSERT_TRUE(ReadLayerImage(path, 2000000, out, format, error)) << error;
    EXPECT_EQ(out.width, width);
    EXPECT_EQ(out.Sample(0, 0, out.AlphaPlane()), out.FullScale());
}

class CommandLineUses : public CommandLine, public ::testing::WithParamInterface<UseCase> {};

TEST_P(CommandLineUses, BehaveAsTheUserExpects) {
    const UseCase& c = GetParam();
    c.setup(*this);
    std::string inBefore;
    // in.png's bytes before the run, to check afterwards that no run rewrites its input; cases
    // without in.png skip that check.
    if (fs::exists(P("in.png"))) inBefore = ReadBytes(P("in.png"));
    // The fake mode goes into the child's environment; an empty folder string is passed unless the
    // case runs in the test folder.
    const ToolResult r = RunTool(c.args(*this), {std::string("TW_FAKE_MODULE=") + c.fakeMode},
                                 c.runInFolder ? dir.string() : std::string());
    EXPECT_EQ(r.exitStatus, c.status) << r.err;
    const std::string& stream = c.messageOnStdout ? r.out : r.err;
    EXPECT_NE(stream.find(c.message), std::string::npos) << "stdout: " << r.out << "\nstderr: " << r.err;
    if (c.messageOnStdout) {
        EXPECT_EQ(r.err, "");
    }
    EXPECT_EQ(Files(), c.files);
    if (!inBefore.empty()) {
        EXPECT_EQ(ReadBytes(P("in.png")), inBefore) << "the input changed";
    }
    if (c.check) c.check(*this);
}

// Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Host, CommandLineUses,
    ::testing::Values(
        UseCase{"SamePathForInputAndOutput", Usual, [](CommandLine& t) { return FillArgs(t, "in.png", "in.png"); },
                "invert", 2, "is the input itself", false, {"in.png", "keep.png"}, nullptr},
        UseCase{"OutputIsALinkToTheInput",
                [](CommandLine& t) {
                    Usual(t);
                    // alias.png links to in.png, so the output resolves to the input and is
                    // refused like the same path given twice.
                    fs::create_symlink(t.P("in.png"), t.P("alias.png"));
                },
                [](CommandLine& t) { return FillArgs(t, "in.png", "alias.png"); }, "invert", 2,
                "is the input itself", false, {"alias.png", "in.png", "keep.png"}, nullptr},
        UseCase{"OutputNamedForAnotherFormat", Usual,
                [](CommandLine& t) { return FillArgs(t, "in.png", "out.jpg"); }, "invert", 2,
                "name the output .png or .pam", false, {"in.png", "keep.png"}, nullptr},
        UseCase{"ModuleOutOfMemory", Usual, [](CommandLine& t) { return FillArgs(t, "in.png", "keep.png"); },
                "out-of-memory", 3, "the module ran out of memory", false, {"in.png", "keep.png"},
                ExpectUntouched},
        UseCase{"LayerWithoutAnyOpaquePixel",
                [](CommandLine& t) { t.WriteLayer("in.png", MakeHostDocument(4, 3, true, 8)); },
                [](CommandLine& t) { return FillArgs(t, "in.png", "out.png"); }, "invert", 0,
                "has no opaque pixel to take colour from", false, {"in.png", "out.png"},
                [](CommandLine& t) { ExpectFilledImage(t.P("out.png"), 4); }},
        UseCase{"HelpForFill", [](CommandLine&) {}, [](CommandLine&) { return std::vector<std::string>{"fill", "--help"}; },
                "invert", 0, "usage: tarnwell fill", true, {}, nullptr},
        UseCase{"HelpForAbout", [](CommandLine&) {},
                [](CommandLine&) { return std::vector<std::string>{"about", "-h"}; }, "invert", 0,
                "tarnwell about", true, {}, nullptr},
        UseCase{"AboutOnStandardOutput", [](CommandLine&) {},
                [](CommandLine&) {
                    // about takes the real edition E module; the case expects its text on stdout
                    // with nothing on stderr.
                    return std::vector<std::string>{"about", "--module", TW_MODULE_DIR "/tarnwell-e.so"};
                },
                "invert", 0, "Tarnwell", true, {}, nullptr},
        UseCase{"ModuleNamedWithoutAFolder",
                [](CommandLine& t) {
                    Usual(t);
                    // The copy is named bare as "fake.so" and runInFolder is set, so the module
                    // must be found in the working directory.
                    fs::copy_file(TW_FAKE_MODULE_PATH, t.P("fake.so"));
                },
                [](CommandLine&) { return std::vector<std::string>{"fill", "--module", "fake.so", "in.png", "out.png"}; },
                "invert", 0, "", false, {"fake.so", "in.png", "keep.png", "out.png"},
                [](CommandLine& t) { ExpectFilledImage(t.P("out.png"), 7); }, true},
        UseCase{"HeaderClaimsFarMoreThanTheData",
                [](CommandLine& t) { t.WriteText("huge.png", PngBytes(25000, 25000, std::string(1000, '\0'))); },
                [](CommandLine& t) { return FillArgs(t, "huge.png", "out.png"); }, "invert", 1,
                "cannot hold the 25000 x 25000 pixels", false, {"huge.png"}, nullptr},
        UseCase{"WidthOverTheLimitIsASizeError",
                [](CommandLine& t) { t.WriteText("wide.png", PngBytes(0x7fffffff, 1, std::string(100, '\0'))); },
                [](CommandLine& t) { return FillArgs(t, "wide.png", "out.png"); }, "invert", 1,
                "at most 2000000 pixels a side", false, {"wide.png"}, nullptr},
        UseCase{"HeightOverTheLimitIsASizeError",
                [](CommandLine& t) { t.WriteText("tall.png", PngBytes(1, 0x7fffffff, std::string(100, '\0'))); },
                [](CommandLine& t) { return FillArgs(t, "tall.png", "out.png"); }, "invert", 1,
                "at most 2000000 pixels a side", false, {"tall.png"}, nullptr},
        UseCase{"TheWidestLayerIsReadAndWritten",
                [](CommandLine& t) { t.WriteText("wide.png", PngBytes(2000000, 1, std::string(1 + 8000000, '\0'))); },
                [](CommandLine& t) { return FillArgs(t, "wide.png", "out.png"); }, "invert", 0, "", false,
                {"out.png", "wide.png"}, [](CommandLine& t) { ExpectFilledImage(t.P("out.png"), 2000000); }},
        UseCase{"ReplacedOutputKeepsItsPermissions",
                [](CommandLine& t) {
                    Usual(t);
                    // Restricts keep.png to owner read and write; the check expects the replaced
                    // file to keep exactly these bits.
                    fs::permissions(t.P("keep.png"), fs::perms::owner_read | fs::perms::owner_write);
                },
                [](CommandLine& t) { return FillArgs(t, "in.png", "keep.png"); }, "invert", 0, "", false,
                {"in.png", "keep.png"},
                [](CommandLine& t) {
                    // & perms::all drops the non-permission bits before comparing.
                    EXPECT_EQ(fs::status(t.P("keep.png")).permissions() & fs::perms::all,
                              fs::perms::owner_read | fs::perms::owner_write);
                    ExpectFilledImage(t.P("keep.png"), 7);
                }},
        UseCase{"OutputLinkHasItsTargetWritten",
                [](CommandLine& t) {
                    Usual(t);
                    // A relative link in the folder: writing through link.png must fill keep.png
                    // and leave link.png a link.
                    fs::create_symlink("keep.png", t.P("link.png"));
                },
                [](CommandLine& t) { return FillArgs(t, "in.png", "link.png"); }, "invert", 0, "", false,
                {"in.png", "keep.png", "link.png"},
                [](CommandLine& t) {
                    EXPECT_TRUE(fs::is_symlink(t.P("link.png")));
                    ExpectFilledImage(t.P("keep.png"), 7);
                }},
        UseCase{"DanglingOutputLinkCreatesItsTarget",
                [](CommandLine& t) {
                    Usual(t);
                    // The link points at new.png, which does not exist yet; the run must create it
                    // and leave the link in place.
                    fs::create_symlink("new.png", t.P("link.png"));
                },
                [](CommandLine& t) { return FillArgs(t, "in.png", "link.png"); }, "invert", 0, "", false,
                {"in.png", "keep.png", "link.png", "new.png"},
                [](CommandLine& t) {
                    EXPECT_TRUE(fs::is_symlink(t.P("link.png")));
                    ExpectFilledImage(t.P("new.png"), 7);
                }}),
    [](const ::testing::TestParamInfo<UseCase>& info) { return std::string(info.param.name); });

}  // namespace
