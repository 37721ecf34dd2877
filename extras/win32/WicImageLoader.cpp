// The class and interface identifiers are defined here, from the system headers, so that the
// module imports ole32 for COM and nothing of the imaging component's own library.
#include <windows.h>
#include <initguid.h>
#include <wincodec.h>

#include "extras/win32/WicImageLoader.h"

#include <cstdlib>

#include "engine/pyramid/ImagePyramid.h"
#include "extras/BitmapRows.h"
#include "extras/ImageResampling.h"
#include "extras/ScalingChoice.h"
#include "extras/win32/DeviceBitmaps.h"

namespace {

int osMajorOverride = -1;

uint32_t OsMajorForScaling() {
    if (osMajorOverride >= 0) return static_cast<uint32_t>(osMajorOverride);
    OSVERSIONINFOW version;
    GetOsVersion(&version);
    return version.dwMajorVersion;
}

bool IsBgr32(IWICBitmapSource* source, HRESULT* result) {
    WICPixelFormatGUID format;
    *result = source->GetPixelFormat(&format);
    if (FAILED(*result)) return false;
    if (IsEqualGUID(format, GUID_WICPixelFormat32bppBGR)) return true;
    *result = E_FAIL;
    return false;
}

void DeleteBitmap(WicImageLoader* loader) {
    if (loader->bitmap) DeleteObject(loader->bitmap);
    loader->bitmap = nullptr;
}

// The frame becomes the loader's source, in place of the one before.
HRESULT TakeFrame(WicImageLoader* loader, IWICBitmapFrameDecode* frame) {
    ReleaseInterface(&loader->source);
    return frame->QueryInterface(IID_IWICBitmapSource, reinterpret_cast<void**>(&loader->source));
}

// Finds, loads, locks and sizes the resource (E_FAIL when any of it fails) and decodes its
// first frame into the loader's source. The caller frees *resource in every case.
HRESULT DecodeResource(WicImageLoader* loader, int resourceId, const char* resourceType, HMODULE module,
                       HGLOBAL* resource) {
    *resource = nullptr;
    if (!loader->factory) return E_POINTER;
    HRSRC info = FindResourceA(module, MAKEINTRESOURCEA(resourceId), resourceType);
    if (!info) return E_FAIL;
    *resource = LoadResource(module, info);
    if (!*resource) return E_FAIL;
    void* bytes = LockResource(*resource);
    if (!bytes) return E_FAIL;
    const DWORD size = SizeofResource(module, info);
    if (size == 0) return E_FAIL;

    IWICStream* stream = nullptr;
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    HRESULT hr = loader->factory->CreateStream(&stream);
    if (SUCCEEDED(hr)) hr = stream->InitializeFromMemory(static_cast<BYTE*>(bytes), size);
    if (SUCCEEDED(hr)) hr = loader->factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnLoad, &decoder);
    if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, &frame);
    if (SUCCEEDED(hr)) hr = TakeFrame(loader, frame);
    ReleaseInterface(&frame);
    ReleaseInterface(&decoder);
    ReleaseInterface(&stream);
    return hr;
}

void FreeResourceIfAny(HGLOBAL resource) {
    if (resource) FreeResource(resource);
}

// COM on the calling thread for one call: a single-threaded apartment without the old OLE 1.0
// data exchange, undone when the call ends.
struct ComApartment {
    HRESULT result;
    ComApartment() : result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~ComApartment() {
        if (SUCCEEDED(result)) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
};

}  // namespace

WicImageLoader::WicImageLoader() : bitmap(nullptr), source(nullptr), factory(nullptr) {}

WicImageLoader::~WicImageLoader() {
    ReleaseInterface(&factory);
    ReleaseInterface(&source);
    DeleteBitmap(this);
}

HRESULT CreateFactory(WicImageLoader* loader) {
    ReleaseInterface(&loader->factory);
    return CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                            reinterpret_cast<void**>(&loader->factory));
}

void ReleaseInterface(IUnknown** pointer) {
    if (*pointer) (*pointer)->Release();
    *pointer = nullptr;
}

HRESULT LoadFile(WicImageLoader* loader, const char* path) {
    if (!loader->factory) return E_POINTER;
    if (!path) return E_INVALIDARG;
    // A longer path is refused rather than cut: a cut path could name another file.
    const int length = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    if (length == 0) return HRESULT_FROM_WIN32(GetLastError());
    if (length > LongestImagePath) return E_INVALIDARG;
    wchar_t widePath[LongestImagePath];
    if (MultiByteToWideChar(CP_ACP, 0, path, -1, widePath, LongestImagePath) == 0)
        return HRESULT_FROM_WIN32(GetLastError());

    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    IWICBitmapSource* converted = nullptr;
    bool ownResize = false;
    HRESULT hr = loader->factory->CreateDecoderFromFilename(widePath, nullptr, GENERIC_READ,
                                                            WICDecodeMetadataCacheOnDemand, &decoder);
    if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, &frame);
    if (SUCCEEDED(hr)) hr = TakeFrame(loader, frame);
    if (SUCCEEDED(hr)) hr = ScaleAndConvert(loader, &converted, GUID_WICPixelFormat32bppBGR, 0, 0, false, &ownResize);
    if (SUCCEEDED(hr)) hr = MakeDibSection(loader, converted);
    ReleaseInterface(&converted);
    ReleaseInterface(&frame);
    ReleaseInterface(&decoder);
    return hr;
}

HRESULT LoadResourceScaled(WicImageLoader* loader, int resourceId, const char* resourceType, HMODULE module,
                           UINT width, UINT height) {
    HGLOBAL resource = nullptr;
    IWICBitmapSource* converted = nullptr;
    bool ownResize = false;
    HRESULT hr = DecodeResource(loader, resourceId, resourceType, module, &resource);
    if (SUCCEEDED(hr))
        hr = ScaleAndConvert(loader, &converted, GUID_WICPixelFormat32bppBGR, width, height, true, &ownResize);
    if (SUCCEEDED(hr)) {
        hr = ownResize ? OwnResizeToBitmap(loader, converted, width, height) : MakeDibSection(loader, converted);
    }
    ReleaseInterface(&converted);
    FreeResourceIfAny(resource);
    return hr;
}

uint8_t* LoadResourcePixels(WicImageLoader* loader, int resourceId, const char* resourceType, HMODULE module,
                            UINT* width, UINT* height) {
    *width = 0;
    *height = 0;
    HGLOBAL resource = nullptr;
    IWICBitmapSource* converted = nullptr;
    bool ownResize = false;
    uint8_t* pixels = nullptr;
    HRESULT hr = DecodeResource(loader, resourceId, resourceType, module, &resource);
    if (SUCCEEDED(hr)) hr = ScaleAndConvert(loader, &converted, GUID_WICPixelFormat32bppBGR, 0, 0, false, &ownResize);
    if (SUCCEEDED(hr)) pixels = CopyBgr32Pixels(converted, width, height);
    ReleaseInterface(&converted);
    FreeResourceIfAny(resource);
    return pixels;
}

HRESULT ScaleAndConvert(WicImageLoader* loader, IWICBitmapSource** converted, REFWICPixelFormatGUID format,
                        UINT width, UINT height, bool ownResizeAllowed, bool* ownResize) {
    *ownResize = false;
    *converted = nullptr;
    if (!loader->factory || !loader->source) return E_POINTER;
    UINT sourceWidth = 0, sourceHeight = 0;
    HRESULT hr = loader->source->GetSize(&sourceWidth, &sourceHeight);
    if (FAILED(hr)) return hr;
    const ScalingChoice choice =
        ChooseScaling(sourceWidth, sourceHeight, width, height, ownResizeAllowed, &OsMajorForScaling);

    IWICBitmapScaler* scaler = nullptr;
    IWICFormatConverter* converter = nullptr;
    hr = loader->factory->CreateBitmapScaler(&scaler);
    if (SUCCEEDED(hr)) {
        hr = scaler->Initialize(loader->source, choice.width, choice.height,
                                static_cast<WICBitmapInterpolationMode>(choice.interpolation));
    }
    if (SUCCEEDED(hr)) hr = loader->factory->CreateFormatConverter(&converter);
    if (SUCCEEDED(hr)) {
        hr = converter->Initialize(scaler, format, WICBitmapDitherTypeNone, nullptr, 0.0, WICBitmapPaletteTypeCustom);
    }
    if (SUCCEEDED(hr)) hr = converter->QueryInterface(IID_IWICBitmapSource, reinterpret_cast<void**>(converted));
    if (SUCCEEDED(hr)) *ownResize = choice.ownResize;
    ReleaseInterface(&converter);
    ReleaseInterface(&scaler);
    return hr;
}

uint8_t* CopyBgr32Pixels(IWICBitmapSource* source, UINT* width, UINT* height) {
    *width = 0;
    *height = 0;
    if (!source) return nullptr;
    HRESULT hr;
    if (!IsBgr32(source, &hr)) return nullptr;
    UINT w = 0, h = 0;
    if (FAILED(source->GetSize(&w, &h))) return nullptr;
    uint32_t stride = 0, size = 0;
    // A size beyond 32 bits is refused before anything is read or allocated.
    if (!Bgr32Layout(w, h, &stride, &size) || size == 0) return nullptr;
    auto* pixels = static_cast<uint8_t*>(std::malloc(size));
    if (!pixels) return nullptr;
    if (FAILED(source->CopyPixels(nullptr, stride, size, pixels))) {
        std::free(pixels);
        return nullptr;
    }
    *width = w;
    *height = h;
    return pixels;
}

HRESULT MakeDibSection(WicImageLoader* loader, IWICBitmapSource* source) {
    if (!source) return E_POINTER;
    HRESULT hr;
    UINT width = 0, height = 0;
    void* bits = nullptr;
    if (IsBgr32(source, &hr)) hr = source->GetSize(&width, &height);
    if (SUCCEEDED(hr) && (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)) hr = E_FAIL;  // no section so large
    if (SUCCEEDED(hr)) {
        HDC screen = GetDC(nullptr);
        if (!screen) {
            hr = E_FAIL;
        } else {
            DeleteBitmap(loader);
            BITMAPINFO info = {};
            info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            info.bmiHeader.biWidth = static_cast<LONG>(width);
            info.bmiHeader.biHeight = -static_cast<LONG>(height);  // top-down rows
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            info.bmiHeader.biCompression = BI_RGB;
            loader->bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
            ReleaseDC(nullptr, screen);
            if (!loader->bitmap || !bits) hr = E_FAIL;
        }
    }
    uint32_t stride = 0, size = 0;
    if (SUCCEEDED(hr) && !Bgr32Layout(width, height, &stride, &size)) hr = SizeOverflowResult;
    if (SUCCEEDED(hr)) hr = source->CopyPixels(nullptr, stride, size, static_cast<BYTE*>(bits));
    if (FAILED(hr)) DeleteBitmap(loader);
    return hr;
}

HRESULT OwnResizeToBitmap(WicImageLoader* loader, IWICBitmapSource* source, UINT width, UINT height) {
    if (!source) return E_POINTER;
    UINT sourceWidth = 0, sourceHeight = 0;
    const HRESULT sized = source->GetSize(&sourceWidth, &sourceHeight);
    if (FAILED(sized)) return sized;
    DeleteBitmap(loader);  // replaced, or null when the resize fails

    UINT pixelsWidth = 0, pixelsHeight = 0;
    uint8_t* pixels = CopyBgr32Pixels(source, &pixelsWidth, &pixelsHeight);
    if (!pixels) return E_OUTOFMEMORY;
    HRESULT hr = E_OUTOFMEMORY;
    // Sizes beyond the pyramid's 32-bit signed range are refused by the pyramid itself.
    const ImagePtr original(CreateImagePyramid(static_cast<int32_t>(pixelsWidth), static_cast<int32_t>(pixelsHeight),
                                               PixelType::PixelTypeRgba8, TapEdgeMode::TapEdgeClamp, false));
    ImagePtr resized;
    if (original && width <= 0x7FFFFFFFu && height <= 0x7FFFFFFFu) {
        Bgrx32ToPyramid(pixels, original.get());
        resized.reset(CreateImagePyramid(static_cast<int32_t>(width), static_cast<int32_t>(height), PixelType::PixelTypeRgba8,
                                         TapEdgeMode::TapEdgeClamp, false));
    }
    if (resized) {
        ResampleImageSharp(original.get(), GetLevelRect(original.get(), 0), resized.get(),
                           GetLevelRect(resized.get(), 0));
        loader->bitmap = PyramidToBitmap24(resized.get());
        hr = loader->bitmap ? sized : E_FAIL;
    }
    std::free(pixels);
    return hr;
}

void GetOsVersion(OSVERSIONINFOW* version) {
    *version = OSVERSIONINFOW{};
    version->dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    // The kernel's own answer: the documented version call is shimmed to older versions.
    using RtlGetVersionCall = LONG(WINAPI*)(OSVERSIONINFOW*);
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    FARPROC address = ntdll ? GetProcAddress(ntdll, "RtlGetVersion") : nullptr;
    auto call = reinterpret_cast<RtlGetVersionCall>(reinterpret_cast<void (*)()>(address));
    if (!call || call(version) != 0) *version = OSVERSIONINFOW{};
}

void OverrideOsMajorVersion(int major) { osMajorOverride = major; }

HBITMAP LoadImageFileBitmap(const char* path) {
    ComApartment com;
    if (FAILED(com.result)) return nullptr;
    HBITMAP copy = nullptr;
    {
        WicImageLoader loader;
        if (SUCCEEDED(CreateFactory(&loader))) {
            LoadFile(&loader, path);
            UINT width = 0, height = 0;
            if (loader.bitmap && SUCCEEDED(loader.source->GetSize(&width, &height))) {
                copy = static_cast<HBITMAP>(CopyImage(loader.bitmap, IMAGE_BITMAP, static_cast<int>(width),
                                                      static_cast<int>(height), 0));
            }
        }
    }  // the loader ends before COM does
    return copy;
}

HBITMAP LoadResourceBitmap(int resourceId, const char* resourceType, HMODULE module, int width, int height) {
    if (width < 0 || height < 0) return nullptr;
    ComApartment com;
    if (FAILED(com.result)) return nullptr;
    HBITMAP copy = nullptr;
    {
        WicImageLoader loader;
        if (SUCCEEDED(CreateFactory(&loader))) {
            LoadResourceScaled(&loader, resourceId, resourceType, module, static_cast<UINT>(width),
                               static_cast<UINT>(height));
            UINT copyWidth = static_cast<UINT>(width), copyHeight = static_cast<UINT>(height);
            bool sized = true;
            if (loader.bitmap && width == 0) sized = SUCCEEDED(loader.source->GetSize(&copyWidth, &copyHeight));
            if (loader.bitmap && sized) {
                copy = static_cast<HBITMAP>(CopyImage(loader.bitmap, IMAGE_BITMAP, static_cast<int>(copyWidth),
                                                      static_cast<int>(copyHeight), 0));
            }
        }
    }
    return copy;
}

uint8_t* LoadResourcePixelsOnce(int resourceId, const char* resourceType, HMODULE module, UINT* width, UINT* height) {
    *width = 0;
    *height = 0;
    ComApartment com;
    if (FAILED(com.result)) return nullptr;
    uint8_t* pixels = nullptr;
    {
        WicImageLoader loader;
        if (SUCCEEDED(CreateFactory(&loader))) {
            pixels = LoadResourcePixels(&loader, resourceId, resourceType, module, width, height);
        }
    }
    return pixels;
}
