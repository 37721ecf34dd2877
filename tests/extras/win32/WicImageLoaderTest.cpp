// The image decoder on the system's imaging component: resources of this program and of the
// 64-bit edition-F module, files written here, both scaling paths through the version seam,
// and the failures a caller must see as failures. Under Wine the component scales by nearest
// pixel in every mode, so sizes and formats are checked, and pixel values only where the
// module's own resampling makes them.
#include <gtest/gtest.h>

#include <windows.h>
#include <wincodec.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "extras/BitmapRows.h"
#include "extras/win32/WicImageLoader.h"
#include "platform/MemoryRoutines.h"
#include "tests/extras/win32/DecoderFixtures.h"

namespace {

const char* const PngResourceType = "PNG";
HMODULE Self() { return GetModuleHandleA(nullptr); }

// COM for the loader operations the tests call directly; the one-shot entries initialise it
// themselves, which then counts once more on this thread.
struct Decoder : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)));
        OverrideOsMajorVersion(-1);
    }
    void TearDown() override {
        OverrideOsMajorVersion(-1);
        InjectBlockAllocFailures(0);
        CoUninitialize();
    }
};

// A file of this program's temporary folder holding one of its resources.
std::string WriteResourceFile(int id, const char* type, const char* name) {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + name;
    std::ofstream(path, std::ios::binary) << ResourceBytes(id, type);
    return path;
}

// Through the one-shot entry, and through a loader of the test's own, which keeps the decoded
// frame as its source.
TEST_F(Decoder, ResourcePixelsComeAsUnpaddedBgrRows) {
    WicImageLoader loader;
    ASSERT_TRUE(SUCCEEDED(CreateFactory(&loader)));
    for (bool own : {false, true}) {
        SCOPED_TRACE(own ? "a loader of its own" : "one shot");
        UINT width = 7, height = 7;
        uint8_t* pixels = own ? LoadResourcePixels(&loader, TW_FIXTURE_TINY, PngResourceType, Self(), &width, &height)
                              : LoadResourcePixelsOnce(TW_FIXTURE_TINY, PngResourceType, Self(), &width, &height);
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(width, 3u);
        EXPECT_EQ(height, 2u);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                const uint8_t* p = pixels + y * 12 + x * 4;  // stride 12: 24 bytes in all
                EXPECT_EQ(p[0], TinyPixels[y][x][2]) << x << ", " << y;
                EXPECT_EQ(p[1], TinyPixels[y][x][1]) << x << ", " << y;
                EXPECT_EQ(p[2], TinyPixels[y][x][0]) << x << ", " << y;
            }
        }
        std::free(pixels);
    }
    ASSERT_NE(loader.source, nullptr);
    UINT width = 0, height = 0;
    ASSERT_TRUE(SUCCEEDED(loader.source->GetSize(&width, &height)));
    EXPECT_EQ(width, 3u);
    EXPECT_EQ(height, 2u);
}

struct ScaledCase {
    int major;
    int width, height;
};

TEST_F(Decoder, AResourceComesAtTheWantedSizeOnEitherPath) {
    const ScaledCase cases[] = {
        {6, 200, 100}, {10, 200, 100},  // enlarged linearly on any version
        {6, 50, 25},                    // shrunk by the module itself
        {10, 50, 25},                   // shrunk by the system's cubic filter
        {6, 0, 0}, {10, 0, 0},          // its own size
        {6, 100, 25},                   // shrunk along one side
    };
    for (const ScaledCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " on version " << c.major);
        OverrideOsMajorVersion(c.major);
        HBITMAP bitmap = LoadResourceBitmap(TW_FIXTURE_WIDE, PngResourceType, Self(), c.width, c.height);
        ASSERT_NE(bitmap, nullptr);
        const Rows24 rows = ReadBack24(bitmap);
        EXPECT_EQ(rows.width, c.width ? c.width : 100);
        EXPECT_EQ(rows.height, c.height ? c.height : 50);
        DeleteObject(bitmap);
    }
}

TEST_F(Decoder, TheModulesOwnShrinkFiltersWhereANearestPixelShrinkWouldNot) {
    // Half size: nearest pixels of a one-pixel checkerboard are all black or all white; the
    // module's filtered resampling turns it gray, and keeps the gradient above it.
    OverrideOsMajorVersion(6);
    HBITMAP bitmap = LoadResourceBitmap(TW_FIXTURE_WIDE, PngResourceType, Self(), 50, 25);
    ASSERT_NE(bitmap, nullptr);
    const Rows24 rows = ReadBack24(bitmap);
    ASSERT_EQ(rows.width, 50);
    ASSERT_EQ(rows.height, 25);
    for (LONG y = 16; y < 25; ++y) {
        for (LONG x = 0; x < 50; ++x) {
            for (int c = 0; c < 3; ++c) {
                EXPECT_GT(rows.Pixel(x, y)[c], 60) << x << ", " << y;
                EXPECT_LT(rows.Pixel(x, y)[c], 195) << x << ", " << y;
            }
        }
    }
    EXPECT_LT(rows.Pixel(2, 4)[2], rows.Pixel(47, 4)[2]) << "red grows to the right";
    EXPECT_GT(rows.Pixel(2, 4)[0], rows.Pixel(47, 4)[0]) << "blue fades to the right";
    DeleteObject(bitmap);
}

TEST_F(Decoder, AResourceThatIsNotThereGivesNothing) {
    EXPECT_EQ(LoadResourceBitmap(999, PngResourceType, Self(), 10, 10), nullptr);
    EXPECT_EQ(LoadResourceBitmap(TW_FIXTURE_TINY, "GIF", Self(), 10, 10), nullptr);  // another type
    UINT width = 7, height = 7;
    EXPECT_EQ(LoadResourcePixelsOnce(999, PngResourceType, Self(), &width, &height), nullptr);
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(height, 0u);

    WicImageLoader loader;
    ASSERT_TRUE(SUCCEEDED(CreateFactory(&loader)));
    EXPECT_EQ(LoadResourceScaled(&loader, 999, PngResourceType, Self(), 10, 10), E_FAIL);
    EXPECT_EQ(loader.bitmap, nullptr);
    width = height = 7;
    EXPECT_EQ(LoadResourcePixels(&loader, 999, PngResourceType, Self(), &width, &height), nullptr);
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(height, 0u);
}

// The size and pixel format the scaling step hands on for each way of asking: the wanted size,
// the source's own (a width of 0), and on an older system a shrink left to the caller when it
// may do it, or done linearly by the system when it may not.
TEST_F(Decoder, ScalingHandsOnTheChosenSizeAndFormat) {
    WicImageLoader loader;
    ASSERT_TRUE(SUCCEEDED(CreateFactory(&loader)));
    ASSERT_TRUE(SUCCEEDED(LoadResourceScaled(&loader, TW_FIXTURE_WIDE, PngResourceType, Self(), 0, 0)));  // 100 x 50
    struct Case {
        int major;
        UINT width, height;
        bool ownResizeAllowed;
        const WICPixelFormatGUID* format;
        UINT gotWidth, gotHeight;
        bool ownResize;
    };
    const WICPixelFormatGUID* const bgr32 = &GUID_WICPixelFormat32bppBGR;
    const WICPixelFormatGUID* const bgr24 = &GUID_WICPixelFormat24bppBGR;
    const Case cases[] = {
        {6, 200, 100, true, bgr32, 200, 100, false},  // enlarged
        {6, 50, 25, true, bgr32, 100, 50, true},      // kept for the caller to shrink
        {6, 100, 25, true, bgr32, 100, 50, true},     // shrunk along one side only
        {6, 50, 25, false, bgr32, 50, 25, false},     // shrunk by the system after all
        {10, 50, 25, true, bgr32, 50, 25, false},     // shrunk by the system
        {6, 0, 25, true, bgr32, 100, 50, false},      // a width of 0: its own size
        {10, 0, 0, false, bgr24, 100, 50, false},     // another format
        {6, 60, 30, true, bgr24, 100, 50, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " on version " << c.major
                                          << (c.ownResizeAllowed ? ", own resize allowed" : ""));
        OverrideOsMajorVersion(c.major);
        IWICBitmapSource* converted = nullptr;
        bool ownResize = !c.ownResize;
        ASSERT_EQ(ScaleAndConvert(&loader, &converted, *c.format, c.width, c.height, c.ownResizeAllowed, &ownResize),
                  S_OK);
        ASSERT_NE(converted, nullptr);
        EXPECT_EQ(ownResize, c.ownResize);
        UINT width = 0, height = 0;
        EXPECT_TRUE(SUCCEEDED(converted->GetSize(&width, &height)));
        EXPECT_EQ(width, c.gotWidth);
        EXPECT_EQ(height, c.gotHeight);
        WICPixelFormatGUID format = {};
        EXPECT_TRUE(SUCCEEDED(converted->GetPixelFormat(&format)));
        EXPECT_TRUE(IsEqualGUID(format, *c.format));
        ReleaseInterface(&converted);
    }

    // Nothing decoded yet: nothing handed on, and no resize left to the caller.
    WicImageLoader empty;
    ASSERT_TRUE(SUCCEEDED(CreateFactory(&empty)));
    IWICBitmapSource* converted = nullptr;
    bool ownResize = true;
    EXPECT_TRUE(FAILED(ScaleAndConvert(&empty, &converted, GUID_WICPixelFormat32bppBGR, 50, 25, true, &ownResize)));
    EXPECT_EQ(converted, nullptr);
    EXPECT_FALSE(ownResize);
}

TEST_F(Decoder, FilesComeAtTheirOwnSize) {
    const struct {
        int id;
        const char* type;
        const char* name;
        LONG width, height;
    } cases[] = {
        {TW_FIXTURE_WIDE, PngResourceType, "tarnwell-decoder-wide.png", 100, 50},
        {TW_FIXTURE_JPEG, "JPEG", "tarnwell-decoder-picture.jpg", 136, 48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteResourceFile(c.id, c.type, c.name);
        HBITMAP bitmap = LoadImageFileBitmap(path.c_str());
        ASSERT_NE(bitmap, nullptr);
        const BitmapSize size = SizeOf(bitmap);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
        DeleteObject(bitmap);
        DeleteFileA(path.c_str());
    }
    EXPECT_EQ(LoadImageFileBitmap("Z:\\no\\such\\picture.png"), nullptr);
}

TEST_F(Decoder, APathLongerThanTheLimitIsRefusedNotCut) {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    std::string path = std::string(folder) + std::string(600 - std::strlen(folder), 'a');
    EXPECT_EQ(LoadImageFileBitmap(path.c_str()), nullptr);

    WicImageLoader loader;
    ASSERT_TRUE(SUCCEEDED(CreateFactory(&loader)));
    EXPECT_EQ(LoadFile(&loader, path.c_str()), E_INVALIDARG);
    EXPECT_EQ(LoadFile(&loader, std::string(LongestImagePath, 'a').c_str()), E_INVALIDARG);  // 521 with its end
    EXPECT_NE(LoadFile(&loader, std::string(LongestImagePath - 1, 'a').c_str()), E_INVALIDARG);  // 520: tried
}

TEST_F(Decoder, TheModulesOwnPictureDecodesFromItsResources) {
    const std::string path = EditionFModulePath();
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr) << path;
    HBITMAP bitmap = LoadResourceBitmap(257, "JPEG", module, 0, 0);
    ASSERT_NE(bitmap, nullptr);
    const BitmapSize size = SizeOf(bitmap);
    EXPECT_EQ(size.width, 136);
    EXPECT_EQ(size.height, 48);
    DeleteObject(bitmap);
    FreeLibrary(module);
}

// A bitmap source of the test's own: any size and pixel format, counting the copies asked
// of it, and failing them when told to.
struct FakeSource : IWICBitmapSource {
    UINT width, height;
    WICPixelFormatGUID format;
    HRESULT copyResult = S_OK;
    int copies = 0;
    LONG references = 1;

    FakeSource(UINT w, UINT h, const WICPixelFormatGUID& f) : width(w), height(h), format(f) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IWICBitmapSource)) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--references); }  // on the stack
    HRESULT STDMETHODCALLTYPE GetSize(UINT* w, UINT* h) override {
        *w = width;
        *h = height;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPixelFormat(WICPixelFormatGUID* f) override {
        *f = format;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetResolution(double* x, double* y) override {
        *x = *y = 96.0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CopyPalette(IWICPalette*) override { return E_NOTIMPL; }
    // Row y is filled with the byte 0x50 + y.
    HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect*, UINT stride, UINT size, BYTE* buffer) override {
        ++copies;
        if (SUCCEEDED(copyResult)) {
            for (UINT i = 0; i < size; ++i) buffer[i] = static_cast<BYTE>(0x50 + i / stride);
        }
        return copyResult;
    }
};

TEST_F(Decoder, CopiedPixelsAreNullAndNoSizeOnAnyFailure) {
    FakeSource good(3, 2, GUID_WICPixelFormat32bppBGR);
    UINT width = 7, height = 7;
    uint8_t* pixels = CopyBgr32Pixels(&good, &width, &height);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, 3u);
    EXPECT_EQ(height, 2u);
    EXPECT_EQ(pixels[0], 0x50);
    EXPECT_EQ(pixels[23], 0x51);
    std::free(pixels);

    struct Failing {
        const char* what;
        FakeSource source;
        int copies;
    } cases[] = {
        {"another pixel format", FakeSource(3, 2, GUID_WICPixelFormat24bppBGR), 0},
        {"a stride beyond 32 bits", FakeSource(0x40000001u, 2, GUID_WICPixelFormat32bppBGR), 0},
        {"a size beyond 32 bits", FakeSource(0x20000000u, 2, GUID_WICPixelFormat32bppBGR), 0},
        {"a failed copy", FakeSource(3, 2, GUID_WICPixelFormat32bppBGR), 1},
    };
    cases[3].source.copyResult = E_FAIL;
    for (Failing& c : cases) {
        SCOPED_TRACE(c.what);
        width = height = 7;
        EXPECT_EQ(CopyBgr32Pixels(&c.source, &width, &height), nullptr);
        EXPECT_EQ(width, 0u);
        EXPECT_EQ(height, 0u);
        EXPECT_EQ(c.source.copies, c.copies) << "nothing is read past a refused size";
    }
}

TEST_F(Decoder, CopiedPixelsOfAnotherRealFormatAreRefused) {
    WicImageLoader loader;
    ASSERT_TRUE(SUCCEEDED(CreateFactory(&loader)));
    IWICBitmap* bitmap = nullptr;
    ASSERT_TRUE(SUCCEEDED(loader.factory->CreateBitmap(4, 3, GUID_WICPixelFormat24bppBGR, WICBitmapCacheOnLoad, &bitmap)));
    UINT width = 7, height = 7;
    EXPECT_EQ(CopyBgr32Pixels(bitmap, &width, &height), nullptr);
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(height, 0u);
    bitmap->Release();
}

TEST_F(Decoder, ASectionThatCannotBeMadeLeavesNoBitmap) {
    WicImageLoader loader;
    loader.bitmap = CreateBitmap(2, 2, 1, 32, nullptr);  // a previous result
    FakeSource wrongFormat(3, 2, GUID_WICPixelFormat24bppBGR);
    EXPECT_EQ(MakeDibSection(&loader, &wrongFormat), E_FAIL);
    EXPECT_EQ(loader.bitmap, nullptr);

    FakeSource failingCopy(3, 2, GUID_WICPixelFormat32bppBGR);
    failingCopy.copyResult = E_ACCESSDENIED;
    EXPECT_EQ(MakeDibSection(&loader, &failingCopy), E_ACCESSDENIED);
    EXPECT_EQ(loader.bitmap, nullptr);

    FakeSource good(3, 2, GUID_WICPixelFormat32bppBGR);
    EXPECT_EQ(MakeDibSection(&loader, &good), S_OK);
    const BitmapSize size = SizeOf(loader.bitmap);
    EXPECT_EQ(size.width, 3);
    EXPECT_EQ(size.height, 2);
    DIBSECTION section = {};
    ASSERT_EQ(GetObjectA(loader.bitmap, sizeof section, &section), static_cast<int>(sizeof section));
    EXPECT_EQ(section.dsBmih.biBitCount, 32);
    const auto* bits = static_cast<const uint8_t*>(section.dsBm.bmBits);
    EXPECT_EQ(bits[0], 0x50) << "top-down rows: the first row first";
    EXPECT_EQ(bits[23], 0x51);
}

TEST_F(Decoder, TheOwnResizeReportsAnImageItCouldNotHave) {
    WicImageLoader loader;
    FakeSource source(8, 6, GUID_WICPixelFormat32bppBGR);

    EXPECT_EQ(OwnResizeToBitmap(&loader, &source, 5, 3), S_OK);
    const BitmapSize size = SizeOf(loader.bitmap);
    EXPECT_EQ(size.width, 5);
    EXPECT_EQ(size.height, 3);

    // No image to resample in: a failure, and the previous bitmap is gone.
    ASSERT_NE(loader.bitmap, nullptr);
    InjectBlockAllocFailures(1000);
    const HRESULT result = OwnResizeToBitmap(&loader, &source, 5, 3);
    InjectBlockAllocFailures(0);
    EXPECT_EQ(result, E_OUTOFMEMORY);
    EXPECT_EQ(loader.bitmap, nullptr);

    FakeSource unreadable(8, 6, GUID_WICPixelFormat24bppBGR);
    EXPECT_EQ(OwnResizeToBitmap(&loader, &unreadable, 5, 3), E_OUTOFMEMORY);
    EXPECT_EQ(loader.bitmap, nullptr);
}

TEST(OsVersion, TheKernelReportsAMajorVersion) {
    OSVERSIONINFOW version;
    GetOsVersion(&version);
    EXPECT_GT(version.dwMajorVersion, 0u);
    EXPECT_EQ(version.dwOSVersionInfoSize, 276u);
}

DWORD WINAPI OneShotsInAMultiThreadedApartment(void* results) {
    auto* nulls = static_cast<int*>(results);
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 1;
    UINT width = 7, height = 7;
    *nulls += LoadResourceBitmap(TW_FIXTURE_WIDE, PngResourceType, Self(), 0, 0) == nullptr;
    *nulls += LoadResourcePixelsOnce(TW_FIXTURE_TINY, PngResourceType, Self(), &width, &height) == nullptr && width == 0 &&
              height == 0;
    const std::string path = WriteResourceFile(TW_FIXTURE_WIDE, PngResourceType, "tarnwell-decoder-mta.png");
    *nulls += LoadImageFileBitmap(path.c_str()) == nullptr;
    DeleteFileA(path.c_str());
    CoUninitialize();
    return 0;
}

TEST(OneShotEntries, RefuseAThreadInAMultiThreadedApartment) {
    int nulls = 0;
    HANDLE thread = CreateThread(nullptr, 0, OneShotsInAMultiThreadedApartment, &nulls, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
    DWORD code = 9;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(nulls, 3);
}

}  // namespace
