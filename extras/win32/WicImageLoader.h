// Decodes an image file, or an image resource of a module, through the system's imaging
// component (a COM component), scales it, converts it to 32-bit BGR rows and hands it out as
// a bitmap section, a device-dependent bitmap or a plain pixel buffer.
#pragma once

#include <windows.h>
#include <wincodec.h>

#include <cstdint>

// One image's decoding; lives within one call on one thread.
struct WicImageLoader {
    HBITMAP bitmap;               // the result; deleted when replaced and when the loader ends
    IWICBitmapSource* source;     // the decoded image's first frame
    IWICImagingFactory* factory;  // made for the loader's lifetime

    WicImageLoader();
    ~WicImageLoader();  // releases the factory, then the source, then deletes the bitmap
    WicImageLoader(const WicImageLoader&) = delete;
    WicImageLoader& operator=(const WicImageLoader&) = delete;
};

// The longest path LoadFile accepts, terminator included; a longer one is refused, never cut.
constexpr int LongestImagePath = 520;

// Loader operations; each returns the first failing COM result, or S_OK.
HRESULT CreateFactory(WicImageLoader* loader);
// Releases the interface when there is one and clears the pointer.
void ReleaseInterface(IUnknown** pointer);
template <typename T>
void ReleaseInterface(T** pointer) {
    IUnknown* unknown = *pointer;
    ReleaseInterface(&unknown);
    *pointer = nullptr;
}
// The file (an ANSI path) at its own size, as a 32-bit top-down bitmap section.
HRESULT LoadFile(WicImageLoader* loader, const char* path);
// The module's resource, scaled to width x height (a width of 0: its own size). A shrink on a
// system older than version 10 is done by the module's own resampling, as a 24-bit bitmap;
// otherwise the result is a 32-bit bitmap section. A resource that cannot be found, loaded,
// locked or sized gives E_FAIL.
HRESULT LoadResourceScaled(WicImageLoader* loader, int resourceId, const char* resourceType, HMODULE module,
                           UINT width, UINT height);
// The module's resource at its own size as 32-bit BGR rows from the C heap (the caller frees
// them); null and 0 x 0 when it cannot be decoded.
uint8_t* LoadResourcePixels(WicImageLoader* loader, int resourceId, const char* resourceType, HMODULE module,
                            UINT* width, UINT* height);
// The loader's source scaled to width x height (0: its own size) and converted to the pixel
// format. *ownResize comes back true when the caller is to shrink the result itself (the
// system then kept the source's size).
HRESULT ScaleAndConvert(WicImageLoader* loader, IWICBitmapSource** converted, REFWICPixelFormatGUID format,
                        UINT width, UINT height, bool ownResizeAllowed, bool* ownResize);
// The pixels of a 32-bit BGR source as top-down rows of width x 4 bytes from the C heap (the
// caller frees them). Null and 0 x 0 on any failure: another pixel format, a size beyond 32
// bits, no memory or a failed copy.
uint8_t* CopyBgr32Pixels(IWICBitmapSource* source, UINT* width, UINT* height);
// The loader's bitmap made a 32-bit top-down section holding the source's pixels; on any
// failure the bitmap is deleted and cleared.
HRESULT MakeDibSection(WicImageLoader* loader, IWICBitmapSource* source);
// The source shrunk (or grown) to width x height by the module's own resampling, as a 24-bit
// device-dependent bitmap that replaces the loader's. E_OUTOFMEMORY when the pixels or an
// image cannot be had, E_FAIL when the bitmap cannot be made; the bitmap is then null.
HRESULT OwnResizeToBitmap(WicImageLoader* loader, IWICBitmapSource* source, UINT width, UINT height);

// The system's version as the kernel reports it; all zeros when it cannot be had.
void GetOsVersion(OSVERSIONINFOW* version);
// Test seam: the major version the scaling choice sees (a negative value: the real one).
void OverrideOsMajorVersion(int major);

// One-shot entries. Each initialises COM on the calling thread as a single-threaded apartment
// (null at once when the thread is already in another kind of apartment), decodes through a
// loader of its own and uninitialises COM again. The results belong to the caller.
// The file at its own size as a device-dependent bitmap.
HBITMAP LoadImageFileBitmap(const char* path);
// The resource as a device-dependent bitmap of width x height (a width of 0: its own size).
HBITMAP LoadResourceBitmap(int resourceId, const char* resourceType, HMODULE module, int width, int height);
// The resource's pixels (see LoadResourcePixels); free them with std::free.
uint8_t* LoadResourcePixelsOnce(int resourceId, const char* resourceType, HMODULE module, UINT* width, UINT* height);
