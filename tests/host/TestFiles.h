// Files of the host's tests: names and folders of a test alone (test programs may run side by
// side), and PNG files put together chunk by chunk, for headers no encoder would write.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A file name of this test alone in the test programs' temporary folder.
inline std::string TempPath(const std::string& name) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string id = std::string(test->test_suite_name()) + "." + test->name();
    std::replace(id.begin(), id.end(), '/', '_');
    return ::testing::TempDir() + "tw_" + std::to_string(getpid()) + "_" + id + "_" + name;
}

// A folder of the test's own, named from `prefix` and the test, made empty before the test and
// removed after it.
struct TestFolder : ::testing::Test {
    std::filesystem::path dir;

    explicit TestFolder(const char* prefix) : prefix_(prefix) {}
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        dir = std::filesystem::path(::testing::TempDir()) / (prefix_ + std::to_string(getpid()) + "_" + name);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string P(const std::string& name) const { return (dir / name).string(); }
    // The names of the files in the folder, sorted.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string prefix_;
};

// An 8-bit RGBA PNG of the given header whose image data deflates `rawRows` (each row led by
// its filter byte, as many or as few as the test wants).
inline std::string PngBytes(uint32_t width, uint32_t height, const std::string& rawRows) {
    auto chunk = [](std::string& png, const char* kind, const std::string& data) {
        auto be32 = [&png](uint32_t v) {
            for (int s = 24; s >= 0; s -= 8) png.push_back(static_cast<char>(v >> s));
        };
        be32(static_cast<uint32_t>(data.size()));
        const std::string body = std::string(kind, 4) + data;
        png += body;
        be32(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    };
    std::string ihdr;
    for (uint32_t v : {width, height})
        for (int s = 24; s >= 0; s -= 8) ihdr.push_back(static_cast<char>(v >> s));
    ihdr += std::string("\x08\x06\0\0\0", 5);  // 8-bit RGBA
    uLongf packedSize = compressBound(static_cast<uLong>(rawRows.size()));
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(&packed[0]), &packedSize, reinterpret_cast<const Bytef*>(rawRows.data()),
             static_cast<uLong>(rawRows.size()));
    packed.resize(packedSize);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", "");
    return png;
}
