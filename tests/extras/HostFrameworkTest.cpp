// The preview scale, the colour conversion, rectangles, the preview buffer, the host-kept
// blocks and the record getters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "extras/HostFramework.h"
#include "extras/RecordGetters.h"
#include "platform/MemoryRoutines.h"
#include "shell/OutputComposition.h"
#include "tests/extras/HostFixture.h"
#include "tests/shell/RecordFixture.h"

namespace {

using FrameworkFixture = LockedBlocksFixture;

TEST_F(FrameworkFixture, PreviewScale) {
    struct Case {
        VRect filter, preview;
        bool big;
        VRect newPreview;
        float scale;
    } cases[] = {
        // The height decides a tie: 146/46 first, divisor 3, then 100/33.
        {{0, 0, 100, 200}, {0, 0, 50, 100}, false, {0, 0, 33, 66}, 100.0f / 33.0f},
        {{10, 20, 110, 220}, {0, 0, 50, 100}, false, {3, 6, 36, 73}, 100.0f / 33.0f},
        // The width decides: 101 first, then 100000 / 990, with sides past 16 bits.
        {{0, 0, 1000, 100000}, {0, 0, 104, 1004}, true, {0, 0, 9, 990}, 100000.0f / 990.0f},
        // One row left after the inset: the new height is 0, the first scale stays.
        {{0, 0, 100, 200}, {0, 0, 5, 100}, false, {0, 0, 0, 1}, 101.0f},
    };
    for (const Case& c : cases) {
        if (c.big) {
            UseBigDocument();
            big.filterRect32 = c.filter;
        } else {
            record.filterRect = Rect16{static_cast<int16_t>(c.filter.top), static_cast<int16_t>(c.filter.left),
                                       static_cast<int16_t>(c.filter.bottom), static_cast<int16_t>(c.filter.right)};
        }
        data->previewRect = c.preview;
        data->previewScale = 1.0f;
        ComputePreviewScale();
        EXPECT_EQ(data->previewRect, c.newPreview) << c.filter;
        EXPECT_FLOAT_EQ(data->previewScale, c.scale) << c.filter;
        EXPECT_TRUE(std::isfinite(data->previewScale));
        record.bigDocumentData = nullptr;
    }
}

TEST_F(FrameworkFixture, PreviewScaleChangesNothingWithoutRoom) {
    struct Case {
        Rect16 filter;
        VRect preview;
    } cases[] = {
        {{0, 0, 100, 200}, {0, 0, 4, 100}},   // 4 px high
        {{0, 0, 100, 200}, {0, 0, 50, 4}},    // 4 px wide
        {{0, 0, 100, 200}, {10, 10, 0, 0}},   // inverted
        {{0, 0, 0, 200}, {0, 0, 50, 100}},    // empty filter rect
        {{5, 5, 100, 5}, {0, 0, 50, 100}},
    };
    for (const Case& c : cases) {
        record.filterRect = c.filter;
        data->previewRect = c.preview;
        data->previewScale = 7.5f;
        ComputePreviewScale();
        EXPECT_EQ(data->previewRect, c.preview);  // not even the inset
        EXPECT_EQ(data->previewScale, 7.5f);
    }
}

TEST(HostFramework, ScaleAndInsetRectangles) {
    struct Case {
        VRect in;
        int16_t num, den;
        VRect out;
    } cases[] = {
        {{1, 2, 3, 4}, 5, 0, {1, 2, 3, 4}},
        {{-5, 7, 30000, 40000}, 3, 3, {-5, 7, 30000, 40000}},
        {{-7, 0, 40000, 100001}, 1, 2, {-3, 0, 20000, 50000}},
        {{0, 0, 2000000, 2000000}, 32767, 1, {0, 0, INT32_MAX, INT32_MAX}},
        {{0, 0, 2000000, -2000000}, -32768, 3, {0, 0, INT32_MIN, INT32_MAX}},
    };
    for (const Case& c : cases) {
        VRect r = c.in;
        ScaleVRect(&r, c.num, c.den);
        EXPECT_EQ(r, c.out) << c.in << " * " << c.num << " / " << c.den;
    }
    VRect r{0, 0, 100, 200};
    InsetVRect(&r, 2, 3);
    EXPECT_EQ(r, (VRect{3, 2, 97, 198}));
    r = VRect{-100000, 40000, 100000, 1000000};
    InsetVRect(&r, -2, 2);
    EXPECT_EQ(r, (VRect{-99998, 39998, 99998, 1000002}));
    VRect copy{};
    CopyVRect(&copy, r);
    EXPECT_EQ(copy, r);
}

TEST(HostFramework, Colours) {
    uint8_t a[4] = {1, 2, 3, 4}, b[4] = {};
    CopyColour4(b, a);
    EXPECT_EQ(std::memcmp(a, b, 4), 0);
    SetColour4(b, 9, 8, 7, 6);
    EXPECT_EQ(b[0], 9);
    EXPECT_EQ(b[3], 6);
}

TEST_F(FrameworkFixture, PreviewBufferSizes) {
    PreviewBuffer buffer{};
    data->previewRect = VRect{5, 10, 3, 4};  // right < left, bottom < top
    SizePreviewBuffer(&buffer);
    EXPECT_EQ(buffer.rowStride, 0);
    EXPECT_EQ(buffer.height, 0);
    EXPECT_EQ(buffer.planeStride, 0);

    data->previewRect = VRect{2, 3, 12, 23};
    record.planes = 4;
    AllocPreviewBuffer(&buffer);
    EXPECT_EQ(buffer.rowStride, 20);
    EXPECT_EQ(buffer.height, 10);
    EXPECT_EQ(buffer.planeStride, 200);
    EXPECT_EQ(buffer.planes, 4);
    EXPECT_EQ(buffer.byteCount, 800);
    ASSERT_NE(buffer.data, nullptr);
    std::memset(buffer.data, 1, 800);  // the sanitizer checks the block's size
    FreeAndClear(&buffer.data);

    struct Case {
        VRect preview;
        int16_t planes;
    } none[] = {{{0, 0, 10, 10}, -3}, {{0, 0, 10, 10}, 0}, {{0, 0, 0, 10}, 4}, {{0, 0, 2000000, 2000000}, 4}};
    for (const Case& c : none) {
        data->previewRect = c.preview;
        record.planes = c.planes;
        AllocPreviewBuffer(&buffer);
        EXPECT_EQ(buffer.data, nullptr) << c.preview << " planes " << c.planes;
        EXPECT_EQ(buffer.byteCount, 0);
    }
    InjectBlockAllocFailures(1);
    data->previewRect = VRect{0, 0, 10, 10};
    record.planes = 3;
    AllocPreviewBuffer(&buffer);
    InjectBlockAllocFailures(0);
    EXPECT_EQ(buffer.data, nullptr);
    EXPECT_EQ(buffer.byteCount, 300);
}

TEST(HostFramework, BaseModeOfDeepMode) {
    const int16_t in[] = {10, 17, 11, 16, 12, 13, 14, 15, 3, 9, 18, 0, 1, 7, -1};
    const int16_t out[] = {1, 1, 3, 3, 9, 4, 7, 8, 3, 9, 18, 0, 1, 7, -1};
    for (size_t i = 0; i < sizeof in / sizeof in[0]; ++i) EXPECT_EQ(BaseModeOfDeepMode(in[i]), out[i]) << in[i];
}

// The host's colour services: what it was asked, and what it answers.
struct ColourCall {
    int calls = 0;
    ColorServicesInfo seen{};
    OSErr answer = noErr;
};
ColourCall colourCall;
OSErr TW_CDECL ConvertColour(ColorServicesInfo* info) {
    ++colourCall.calls;
    colourCall.seen = *info;
    for (int i = 0; i < 4; ++i) info->colorComponents[i] = static_cast<int16_t>(0x1200 + info->colorComponents[i] / 2);
    return colourCall.answer;
}

TEST_F(FrameworkFixture, ConvertRgbToImageSpace) {
    struct Case {
        int16_t mode;
        bool services;
        OSErr answer;
        int calls;
        uint8_t out[4];
    } cases[] = {
        {plugInModeRGBColor, true, noErr, 0, {200, 100, 50, 255}},
        {plugInModeCMYKColor, true, noErr, 1, {0x64, 0x32, 0x19, 0x7F}},
        {plugInModeCMYKColor, true, paramErr, 1, {200, 100, 50, 255}},
        {plugInModeCMYKColor, false, noErr, 0, {200, 100, 50, 255}},
    };
    for (const Case& c : cases) {
        colourCall = ColourCall{};
        colourCall.answer = c.answer;
        record.imageMode = plugInModeCMYKColor;
        record.colorServices = c.services ? reinterpret_cast<GenericProcPtr>(&ConvertColour) : nullptr;
        uint8_t colour[4] = {200, 100, 50, 255};
        ConvertRgbToImageSpace(c.mode, colour);
        EXPECT_EQ(colourCall.calls, c.calls) << c.mode;
        EXPECT_EQ(std::memcmp(colour, c.out, 4), 0) << c.mode << " answer " << c.answer;
    }
    // What the host is asked: a conversion from RGB into the image's space, the bytes zero-extended.
    const ColorServicesInfo& seen = colourCall.seen;
    colourCall = ColourCall{};
    record.colorServices = reinterpret_cast<GenericProcPtr>(&ConvertColour);
    uint8_t colour[4] = {200, 100, 50, 255};
    ConvertRgbToImageSpace(plugInModeGrayScale, colour);
    EXPECT_EQ(seen.infoSize, static_cast<int32_t>(sizeof(ColorServicesInfo)));
    EXPECT_EQ(seen.selector, plugIncolorServicesConvertColor);
    EXPECT_EQ(seen.sourceSpace, plugIncolorServicesRGBSpace);
    EXPECT_EQ(seen.resultSpace, plugIncolorServicesCMYKSpace);
    EXPECT_EQ(seen.colorComponents[0], 200);
    EXPECT_EQ(seen.colorComponents[3], 255);
    EXPECT_EQ(seen.reservedSourceSpaceInfo, nullptr);
    EXPECT_EQ(seen.reserved, nullptr);
}

TEST(HostFramework, ColourSpaceOfEveryMode) {
    const int16_t spaces[] = {0, 4, 0, 0, 2, 5, 1, 0, 0, 3, 4, 0, 3, 2, 0, 0, 0, 4};
    for (int16_t mode = 0; mode <= 17; ++mode) EXPECT_EQ(ColourSpaceOfMode(mode), spaces[mode]) << mode;
}

TEST_F(FrameworkFixture, ParameterByte) {
    std::memset(parameters.get(), 0xFF, 1);
    EXPECT_EQ(ClearParameterByte(), parameters.get());
    EXPECT_EQ(*reinterpret_cast<uint8_t*>(parameters.get()), 0);
    parameterBlock = nullptr;
    EXPECT_EQ(ClearParameterByte(), nullptr);
}

using BlocksThroughHost = HostFixture;

TEST_F(BlocksThroughHost, CreatePluginData) {
    Handle handle = CreatePluginData();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(host->DataSlot(), reinterpret_cast<intptr_t>(handle));
    EXPECT_TRUE(host->IsLiveHandle(handle));
    EXPECT_EQ(result, 0);

    host->DataSlot() = 0;
    host->faults.newProc = CallFault{host->log.newCalls + 1, 1};
    EXPECT_EQ(CreatePluginData(), nullptr);
    EXPECT_EQ(result, memFullErr);
    EXPECT_EQ(failedStep, StepCodeDataBlockAlloc);
    EXPECT_EQ(host->DataSlot(), 0);
    host->DataSlot() = reinterpret_cast<intptr_t>(handle);  // the host keeps it for the finish
}

TEST_F(BlocksThroughHost, LockAndEndRun) {
    ASSERT_EQ(host->CallSelector(filterSelectorParameters), 0);
    Bind();
    LockPluginBlocks();
    ASSERT_TRUE(BlocksLocked());
    pluginData->rowBufferSize = 256;
    ASSERT_TRUE(AllocateRunBuffers(pluginData));
    PluginData* data = pluginData;
    UnlockPluginBlocks();

    // A failing lock: nothing is ended, the lock's failure is in the result word.
    Bind();
    host->faults.lockProc = CallFault{host->log.lockCalls + 1, 2};
    LockAndEndRun();
    EXPECT_EQ(result, memFullErr);
    EXPECT_EQ(failedStep, StepCodeLockFailed);
    EXPECT_EQ(pluginData, nullptr);
    EXPECT_NE(data->rowBuffer, nullptr);
    host->faults = HostFaults{};
    UnlockPluginBlocks();

    Bind();
    LockAndEndRun();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(data->rowBuffer, nullptr);
    EXPECT_EQ(data->workBlock, nullptr);
    UnlockPluginBlocks();
    EXPECT_TRUE(OnlyHostHandlesLocked());
}

TEST(HostFramework, LockAndEndRunWithoutBlocks) {
    FilterRecord record{};
    intptr_t slot = 0;
    int16_t result = 0;
    hostRecord = &record;
    hostDataSlot = &slot;
    hostResult = &result;
    LockAndEndRun();
    EXPECT_EQ(result, filterBadParameters);
    EXPECT_EQ(pluginData, nullptr);
    hostRecord = nullptr;
    hostDataSlot = nullptr;
    hostResult = nullptr;
}

using GetterFixture = LockedBlocksFixture;

TEST_F(GetterFixture, FilterCases) {
    for (int16_t c = 0; c <= 7; ++c) {
        record.filterCase = c;
        EXPECT_EQ(IsOtherFilterCase(), c == 4 || c == 5 ? 0 : 1) << c;
        EXPECT_EQ(GetFilterCase(), c);
    }
}

OSErr TW_CDECL Advance() { return noErr; }
void TW_CDECL Progress2(int32_t, int32_t) {}

TEST_F(GetterFixture, FieldsOfTheRecord) {
    HandleProcs procs{};
    PlatformData platform{};
    char byte = 0;
    Handle icc = reinterpret_cast<Handle>(&byte);
    record.background = RGB16{1, 2, 3};
    record.foreground = RGB16{65535, 32768, 0};
    record.handleProcs = &procs;
    record.imageMode = plugInModeMultichannel;
    record.outLoPlane = 1;
    record.outHiPlane = 3;
    record.inLoPlane = 2;
    record.inHiPlane = 4;
    record.outRect = Rect16{10, 0, 35, 5};
    record.platformData = &platform;
    record.progressProc = &Progress2;
    record.samplingSupport = 2;
    record.iCCprofileData = icc;
    record.iCCprofileSize = 123;
    record.canUseICCProfiles = 1;
    record.displayPixels = reinterpret_cast<GenericProcPtr>(&Advance);
    record.colorServices = &byte;

    RGB16 colour{};
    EXPECT_EQ(GetBackgroundColour(&colour), &colour);
    EXPECT_EQ(colour.blue, 3);
    GetForegroundColour(&colour);
    EXPECT_EQ(colour.red, 65535);
    EXPECT_EQ(colour.green, 32768);
    EXPECT_EQ(GetHandleProcs(), &procs);
    EXPECT_EQ(GetColorServices(), &byte);
    EXPECT_EQ(GetImageMode(), plugInModeMultichannel);
    EXPECT_TRUE(IsMultichannelImage());
    EXPECT_EQ(GetOutLoPlane(), 1);
    EXPECT_EQ(GetOutHiPlane(), 3);
    EXPECT_EQ(GetInPlaneCount(), 3);
    EXPECT_EQ(GetOutRectHeight(), 25);
    EXPECT_EQ(GetPlatformData(), &platform);
    EXPECT_EQ(GetProgressProc(), &Progress2);
    EXPECT_EQ(GetSamplingSupport(), 2);
    EXPECT_EQ(GetIccProfileData(), icc);
    EXPECT_EQ(GetIccProfileSize(), 123);
    EXPECT_EQ(GetCanUseIccProfiles(), 1);
    EXPECT_TRUE(HasDisplayPixels());
    EXPECT_EQ(GetDisplayPixels(), record.displayPixels);
    EXPECT_FALSE(HasAdvanceState());
    EXPECT_FALSE(HasAdvanceStateProc());
    record.advanceState = &Advance;
    EXPECT_TRUE(HasAdvanceState());
    EXPECT_TRUE(HasAdvanceStateProc());
    record.imageMode = plugInModeDeepMultichannel;
    EXPECT_FALSE(IsMultichannelImage());
    // The big-document block's output rectangle when the module uses it.
    UseBigDocument();
    big.outRect32 = VRect{0, 0, 100000, 10};
    EXPECT_EQ(GetOutRectHeight(), 100000);
}

TEST_F(GetterFixture, DescriptorParameters) {
    EXPECT_EQ(GetDescriptorParameters(), nullptr);
    EXPECT_EQ(GetDescriptorHandle(), nullptr);
    EXPECT_EQ(GetWriteDescriptorProcs(), nullptr);
    char byte = 0;
    PIDescriptorParameters descriptor{};
    descriptor.descriptor = reinterpret_cast<Handle>(&byte);
    descriptor.writeDescriptorProcs = &byte;
    record.descriptorParameters = &descriptor;
    EXPECT_EQ(GetDescriptorParameters(), &descriptor);
    EXPECT_EQ(GetDescriptorHandle(), descriptor.descriptor);
    EXPECT_EQ(GetWriteDescriptorProcs(), &byte);
}

}  // namespace
