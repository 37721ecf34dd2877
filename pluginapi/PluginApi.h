// Our own declaration of the published filter plug-in interface, as far as the
// modules and our host use it. Binary-compatible with real hosts: FilterRecord and
// BigDocumentStruct use 4-byte packing on every target (Linux included, so that our
// host and a module always agree), every other record natural alignment.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
// On 32-bit Windows the callbacks and the entry are declared cdecl explicitly; on other targets
// the macro is empty and the default convention applies.
#define TW_CDECL __cdecl
#else
#define TW_CDECL
#endif

#ifdef _WIN32
// C linkage keeps the exported entry's name free of C++ mangling.
#define TW_EXPORT extern "C" __declspec(dllexport)
#else
// Default visibility keeps the symbol exported even when a build hides symbols by default.
#define TW_EXPORT extern "C" __attribute__((visibility("default")))
#endif

using Boolean = uint8_t;
using OSErr = int16_t;
using OSType = uint32_t;
using Fixed = int32_t;
using Ptr = char*;
using Handle = char**;

// The first character lands in the top byte. Each character goes through uint8_t, so a char above
// 127 is not sign-extended into the higher bytes; MakeOSType('A', 'B', 'C', 'D') is 0x41424344.
constexpr OSType MakeOSType(char a, char b, char c, char d) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(d));
}

// Selectors.
enum : int16_t {
    // Values the host passes as the entry's selector argument.
    filterSelectorAbout = 0,
    filterSelectorParameters = 1,
    filterSelectorPrepare = 2,
    filterSelectorStart = 3,
    filterSelectorContinue = 4,
    filterSelectorFinish = 5,
};

// Filter cases.
enum : int16_t {
    filterCaseUnsupported = -1,
    filterCaseNotSet = 0,
    filterCaseFlatImageNoSelection = 1,
    filterCaseFlatImageWithSelection = 2,
    filterCaseFloatingSelection = 3,
    filterCaseEditableTransparencyNoSelection = 4,
    filterCaseEditableTransparencyWithSelection = 5,
    filterCaseProtectedTransparencyNoSelection = 6,
    filterCaseProtectedTransparencyWithSelection = 7,
};

// Image modes.
enum : int16_t {
    plugInModeBitmap = 0,
    plugInModeGrayScale = 1,
    plugInModeIndexedColor = 2,
    plugInModeRGBColor = 3,
    plugInModeCMYKColor = 4,
    plugInModeHSLColor = 5,
    plugInModeHSBColor = 6,
    plugInModeMultichannel = 7,
    plugInModeDuotone = 8,
    plugInModeLabColor = 9,
    plugInModeGray16 = 10,
    plugInModeRGB48 = 11,
    plugInModeLab48 = 12,
    plugInModeCMYK64 = 13,
    plugInModeDeepMultichannel = 14,
    plugInModeDuotone16 = 15,
    plugInModeRGB96 = 16,
    plugInModeGray32 = 17,
};

// Result codes.
enum : int16_t {
    // Only noErr is zero; every other code here is negative.
    noErr = 0,
    userCanceledErr = -128,
    memFullErr = -108,
    nilHandleErr = -109,
    paramErr = -50,
    filterBadParameters = -30100,
    filterBadMode = -30101,
    errReportString = -30904,
};

// Built with MakeOSType, so each compares directly with an OSType such as FilterRecord's hostSig.
constexpr OSType PhotoshopSignature = MakeOSType('8', 'B', 'I', 'M');
constexpr OSType AffinitySignature = MakeOSType('A', 'f', 'f', 'P');

// Small records (natural alignment).
struct Point16 {
    // The vertical coordinate comes first, here and in VPoint; rectangles likewise give top and
    // left before bottom and right.
    int16_t v;
    int16_t h;
};
struct Rect16 {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};
// The 32-bit forms of Point16 and Rect16, used by BigDocumentStruct.
struct VPoint {
    int32_t v;
    int32_t h;
};
struct VRect {
    int32_t top;
    int32_t left;
    int32_t bottom;
    int32_t right;
};
struct RGB16 {
    uint16_t red;
    uint16_t green;
    uint16_t blue;
};
struct PlugInMonitor {
    Fixed gamma, redX, redY, greenX, greenY, blueX, blueY, whiteX, whiteY, ambient;
};
// A pointer-sized integer, so a window handle fits on 32-bit and 64-bit targets alike.
struct PlatformData {
    intptr_t hwnd;
};

struct AboutRecord {
    void* platformData;
    void* sSPBasic;
    void* plugInRef;
    // The reserved bytes fix the size. Three pointers plus 244 bytes give 268, padded to 272 for
    // 8-byte alignment on 64-bit, and exactly 256 on 32-bit.
    char reserved[244];
};

typedef Handle(TW_CDECL* NewPIHandleProc)(int32_t size);
typedef void(TW_CDECL* DisposePIHandleProc)(Handle h);
typedef int32_t(TW_CDECL* GetPIHandleSizeProc)(Handle h);
typedef OSErr(TW_CDECL* SetPIHandleSizeProc)(Handle h, int32_t newSize);
typedef Ptr(TW_CDECL* LockPIHandleProc)(Handle h, Boolean moveHigh);
typedef void(TW_CDECL* UnlockPIHandleProc)(Handle h);
typedef void(TW_CDECL* RecoverSpaceProc)(int32_t size);
typedef void(TW_CDECL* DisposeRegularHandleProc)(Handle h);

// Two 16-bit fields come first, then eight function pointers. On 64-bit the pointers start at 8
// after padding and end at 8 + 8 × 8 = 72; on 32-bit they start at 4 and end at 36.
struct HandleProcs {
    int16_t handleProcsVersion;
    int16_t numHandleProcs;
    NewPIHandleProc newProc;
    DisposePIHandleProc disposeProc;
    GetPIHandleSizeProc getSizeProc;
    SetPIHandleSizeProc setSizeProc;
    LockPIHandleProc lockProc;
    UnlockPIHandleProc unlockProc;
    RecoverSpaceProc recoverSpaceProc;
    DisposeRegularHandleProc disposeRegularHandleProc;
};
constexpr int16_t CurrentHandleProcsVersion = 1;
// Matches the eight function pointers in HandleProcs.
constexpr int16_t CurrentHandleProcsCount = 8;

// Callback types stored in FilterRecord, each with TW_CDECL like the entry.
typedef Boolean(TW_CDECL* TestAbortProc)();
typedef void(TW_CDECL* ProgressProc)(int32_t done, int32_t total);
typedef OSErr(TW_CDECL* AdvanceStateProc)();
typedef void(TW_CDECL* HostProc)(int16_t selector, intptr_t* data);
typedef void(TW_CDECL* ProcessEventProc)(void* event);
// An untyped pointer: the record only reserves a pointer-sized slot for these.
typedef void* GenericProcPtr;

// Colour services: the host converts, picks or samples colours for the module.
enum : int16_t {
    plugIncolorServicesChooseColor = 0,
    plugIncolorServicesConvertColor = 1,
    plugIncolorServicesSamplePoint = 2,
    plugIncolorServicesGetSpecialColor = 3,
};
// Colour spaces of the colour services.
enum : int16_t {
    plugIncolorServicesChosenSpace = -1,
    plugIncolorServicesRGBSpace = 0,
    plugIncolorServicesHSBSpace = 1,
    plugIncolorServicesCMYKSpace = 2,
    plugIncolorServicesLabSpace = 3,
    plugIncolorServicesGraySpace = 4,
    plugIncolorServicesHSLSpace = 5,
    plugIncolorServicesXYZSpace = 6,
};

// Natural alignment applies. On 64-bit the two Booleans end at 12, padding moves the first pointer
// to 16 and colorComponents to 32, and the union ends at 56. On 32-bit the same fields fall at 12,
// 20 and 32, and the record ends at 36.
struct ColorServicesInfo {
    int32_t infoSize;  // sizeof(ColorServicesInfo) on the module's target
    int16_t selector;
    int16_t sourceSpace;
    int16_t resultSpace;
    Boolean resultGamutInfoValid;
    Boolean resultInGamut;
    void* reservedSourceSpaceInfo;
    void* reservedResultSpaceInfo;
    int16_t colorComponents[4];
    void* reserved;
    // One pointer-sized slot is shared by the selectors' different arguments, so its size follows
    // the pointer size.
    union {
        unsigned char* pickerPrompt;
        Point16* globalSamplePoint;
        int32_t specialColorID;
    } selectorParameter;
};
typedef OSErr(TW_CDECL* ColorServicesProc)(ColorServicesInfo* info);

// The scripting parameters the host hands over: what to play back and where to record.
struct PIDescriptorParameters {
    int16_t descriptorParametersVersion;
    int16_t playInfo;
    int16_t recordInfo;
    Handle descriptor;
    void* writeDescriptorProcs;
    void* readDescriptorProcs;
};

#pragma pack(push, 4)

// With no pointers, its layout is the same on every target: 4 + 8 + 4 × 16 + 8 + 8 = 92 bytes,
// with floatCoord32 at 76.
struct BigDocumentStruct {
    int32_t PluginUsing32BitCoordinates;
    VPoint imageSize32;
    VRect filterRect32;
    VRect inRect32;
    VRect outRect32;
    VRect maskRect32;
    VPoint floatCoord32;
    VPoint wholeSize32;
};

// Under 4-byte packing no field is aligned beyond 4 bytes. So a pointer right after serialNumber
// starts at 4 rather than 8, and the 64-bit integers near the end need only 4-byte alignment.
struct FilterRecord {
    int32_t serialNumber;
    TestAbortProc abortProc;
    ProgressProc progressProc;
    Handle parameters;
    Point16 imageSize;
    int16_t planes;
    Rect16 filterRect;
    RGB16 background;
    RGB16 foreground;
    int32_t maxSpace;
    int32_t bufferSpace;
    Rect16 inRect;
    int16_t inLoPlane;
    int16_t inHiPlane;
    Rect16 outRect;
    int16_t outLoPlane;
    int16_t outHiPlane;
    void* inData;
    int32_t inRowBytes;
    void* outData;
    int32_t outRowBytes;
    Boolean isFloating;
    Boolean haveMask;
    Boolean autoMask;
    Rect16 maskRect;
    void* maskData;
    int32_t maskRowBytes;
    uint8_t backColor[4];
    uint8_t foreColor[4];
    OSType hostSig;
    HostProc hostProc;
    int16_t imageMode;
    Fixed imageHRes;
    Fixed imageVRes;
    Point16 floatCoord;
    Point16 wholeSize;
    PlugInMonitor monitor;
    void* platformData;
    void* bufferProcs;
    void* resourceProcs;
    ProcessEventProc processEvent;
    GenericProcPtr displayPixels;
    HandleProcs* handleProcs;
    Boolean supportsDummyChannels;
    Boolean supportsAlternateLayouts;
    int16_t wantLayout;
    int16_t filterCase;
    int16_t dummyPlaneValue;
    void* premiereHook;
    AdvanceStateProc advanceState;
    Boolean supportsAbsolute;
    Boolean wantsAbsolute;
    GenericProcPtr getPropertyObsolete;
    Boolean cannotUndo;
    Boolean supportsPadding;
    int16_t inputPadding;
    int16_t outputPadding;
    int16_t maskPadding;
    char samplingSupport;
    char reservedByte;
    Fixed inputRate;
    Fixed maskRate;
    GenericProcPtr colorServices;
    int16_t inLayerPlanes;
    int16_t inTransparencyMask;
    int16_t inLayerMasks;
    int16_t inInvertedLayerMasks;
    int16_t inNonLayerPlanes;
    int16_t outLayerPlanes;
    int16_t outTransparencyMask;
    int16_t outLayerMasks;
    int16_t outInvertedLayerMasks;
    int16_t outNonLayerPlanes;
    int16_t absLayerPlanes;
    int16_t absTransparencyMask;
    int16_t absLayerMasks;
    int16_t absInvertedLayerMasks;
    int16_t absNonLayerPlanes;
    int16_t inPreDummyPlanes;
    int16_t inPostDummyPlanes;
    int16_t outPreDummyPlanes;
    int16_t outPostDummyPlanes;
    int32_t inColumnBytes;
    int32_t inPlaneBytes;
    int32_t outColumnBytes;
    int32_t outPlaneBytes;
    void* imageServicesProcs;
    void* propertyProcs;
    int16_t inTileHeight;
    int16_t inTileWidth;
    Point16 inTileOrigin;
    int16_t absTileHeight;
    int16_t absTileWidth;
    Point16 absTileOrigin;
    int16_t outTileHeight;
    int16_t outTileWidth;
    Point16 outTileOrigin;
    int16_t maskTileHeight;
    int16_t maskTileWidth;
    Point16 maskTileOrigin;
    void* descriptorParameters;
    // A pointer to one 256-byte array, so it takes one pointer slot while *errorString has size
    // 256.
    unsigned char (*errorString)[256];
    void* channelPortProcs;
    void* documentInfo;
    void* sSPBasic;
    void* plugInRef;
    int32_t depth;
    Handle iCCprofileData;
    int32_t iCCprofileSize;
    int32_t canUseICCProfiles;
    int32_t hasImageScrap;
    BigDocumentStruct* bigDocumentData;
    void* input3DScene;
    void* output3DScene;
    Boolean createNewLayer;
    Handle iCCWorkingProfileData;
    int32_t iCCWorkingProfileSize;
    // 64-bit counterparts of the 32-bit maxSpace and bufferSpace above, in the opposite order.
    int64_t bufferSpace64;
    int64_t maxSpace64;
    // The reserved tail sets the size. On 64-bit, maxSpace64 ends at 560, plus 46 gives 606,
    // padded to 608. On 32-bit, 440 plus 46 gives 486, padded to 488.
    char reserved[46];
};

#pragma pack(pop)

// The one exported entry point of every module.
typedef void(TW_CDECL* PluginEntryProc)(int16_t selector, void* record, intptr_t* data, int16_t* result);

// Layout checks: Linux uses the Windows x86-64 layout.
#if defined(_WIN64) || (!defined(_WIN32) && UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu)
static_assert(offsetof(FilterRecord, abortProc) == 4, "FilterRecord layout");
// Each assert fails the build if a field is added, dropped or resized. For example, parameters at
// 20 is 4 bytes for serialNumber plus two 8-byte pointers, which holds only under 4-byte packing.
// 64-bit Linux is checked against the same numbers; a 32-bit non-Windows build meets only the
// common checks at the end.
static_assert(offsetof(FilterRecord, parameters) == 20, "FilterRecord layout");
static_assert(offsetof(FilterRecord, imageSize) == 28, "FilterRecord layout");
static_assert(offsetof(FilterRecord, maxSpace) == 56, "FilterRecord layout");
static_assert(offsetof(FilterRecord, inRect) == 64, "FilterRecord layout");
// Traced: imageSize 28, planes 32, filterRect 34, the two RGB16 to 54, maxSpace padded to 56,
// bufferSpace 60, inRect 64, two planes from 72, outRect 76, two planes from 84, so inData at 88.
static_assert(offsetof(FilterRecord, inData) == 88, "FilterRecord layout");
static_assert(offsetof(FilterRecord, outData) == 100, "FilterRecord layout");
static_assert(offsetof(FilterRecord, maskRect) == 116, "FilterRecord layout");
static_assert(offsetof(FilterRecord, hostSig) == 144, "FilterRecord layout");
static_assert(offsetof(FilterRecord, imageMode) == 156, "FilterRecord layout");
static_assert(offsetof(FilterRecord, floatCoord) == 168, "FilterRecord layout");
static_assert(offsetof(FilterRecord, platformData) == 216, "FilterRecord layout");
static_assert(offsetof(FilterRecord, handleProcs) == 256, "FilterRecord layout");
static_assert(offsetof(FilterRecord, filterCase) == 268, "FilterRecord layout");
static_assert(offsetof(FilterRecord, advanceState) == 280, "FilterRecord layout");
static_assert(offsetof(FilterRecord, inputPadding) == 302, "FilterRecord layout");
static_assert(offsetof(FilterRecord, inputRate) == 312, "FilterRecord layout");
static_assert(offsetof(FilterRecord, inLayerPlanes) == 328, "FilterRecord layout");
static_assert(offsetof(FilterRecord, inPreDummyPlanes) == 358, "FilterRecord layout");
static_assert(offsetof(FilterRecord, inColumnBytes) == 368, "FilterRecord layout");
static_assert(offsetof(FilterRecord, sSPBasic) == 464, "FilterRecord layout");
static_assert(offsetof(FilterRecord, depth) == 480, "FilterRecord layout");
static_assert(offsetof(FilterRecord, bigDocumentData) == 504, "FilterRecord layout");
static_assert(offsetof(FilterRecord, bufferSpace64) == 544, "FilterRecord layout");
static_assert(offsetof(FilterRecord, maxSpace64) == 552, "FilterRecord layout");
static_assert(sizeof(FilterRecord) == 608, "FilterRecord layout");
// newProc at 8 shows the padding after the two 16-bit fields; lockProc at 40 is the fifth pointer,
// 8 + 4 × 8.
static_assert(offsetof(HandleProcs, newProc) == 8 && offsetof(HandleProcs, lockProc) == 40, "HandleProcs layout");
static_assert(sizeof(HandleProcs) == 72, "HandleProcs layout");
static_assert(sizeof(AboutRecord) == 272, "AboutRecord layout");
static_assert(offsetof(ColorServicesInfo, colorComponents) == 32 && sizeof(ColorServicesInfo) == 56,
              "ColorServicesInfo layout");
static_assert(offsetof(PIDescriptorParameters, descriptor) == 8 && sizeof(PIDescriptorParameters) == 32,
              "PIDescriptorParameters layout");
#elif defined(_WIN32)
// On 32-bit Windows pointers take 4 bytes, so each pointer field moves down compared with the
// 64-bit numbers above.
static_assert(offsetof(FilterRecord, abortProc) == 4, "FilterRecord layout");
// Traced with 4-byte pointers: parameters 12, imageSize 16, planes 20, filterRect 22, colours to
// 42, maxSpace padded to 44, bufferSpace 48, inRect 52, outRect 64, so inData at 76.
static_assert(offsetof(FilterRecord, inData) == 76, "FilterRecord layout");
static_assert(offsetof(FilterRecord, maskRect) == 96, "FilterRecord layout");
static_assert(offsetof(FilterRecord, platformData) == 188, "FilterRecord layout");
static_assert(offsetof(FilterRecord, handleProcs) == 208, "FilterRecord layout");
static_assert(offsetof(FilterRecord, filterCase) == 216, "FilterRecord layout");
static_assert(offsetof(FilterRecord, advanceState) == 224, "FilterRecord layout");
static_assert(offsetof(FilterRecord, inLayerPlanes) == 260, "FilterRecord layout");
static_assert(offsetof(FilterRecord, depth) == 380, "FilterRecord layout");
static_assert(offsetof(FilterRecord, bigDocumentData) == 400, "FilterRecord layout");
static_assert(offsetof(FilterRecord, bufferSpace64) == 424, "FilterRecord layout");
static_assert(sizeof(FilterRecord) == 488, "FilterRecord layout");
static_assert(offsetof(HandleProcs, newProc) == 4 && offsetof(HandleProcs, lockProc) == 20, "HandleProcs layout");
static_assert(sizeof(HandleProcs) == 36, "HandleProcs layout");
static_assert(sizeof(AboutRecord) == 256, "AboutRecord layout");
static_assert(offsetof(ColorServicesInfo, reservedSourceSpaceInfo) == 12 &&
                  offsetof(ColorServicesInfo, colorComponents) == 20 &&
                  offsetof(ColorServicesInfo, selectorParameter) == 32 && sizeof(ColorServicesInfo) == 36,
              "ColorServicesInfo layout");
static_assert(offsetof(PIDescriptorParameters, descriptor) == 8 && sizeof(PIDescriptorParameters) == 20,
              "PIDescriptorParameters layout");
#endif
// Outside the #if, so every target, 32-bit Linux included, must agree.
static_assert(sizeof(BigDocumentStruct) == 92 && offsetof(BigDocumentStruct, floatCoord32) == 76, "BigDocument layout");
// The small records' sizes with no padding, which the packed and natural layouts above rely on.
static_assert(sizeof(VRect) == 16 && sizeof(Rect16) == 8 && sizeof(Point16) == 4, "small record layout");
