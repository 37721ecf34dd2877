#include "host/FilterHost.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

namespace {

FilterHost* currentHost = nullptr;

// Fresh handle memory and buffer slack carry this pattern instead of zeros: an editor's
// memory is not cleared either, and a module must not rely on it.
constexpr uint8_t UnsetByte = 0xA5;

// The largest buffer the host hands out for one region.
constexpr int64_t MaxRegionBytes = int64_t{1} << 31;

bool IsEmpty(const VRect& r) { return r.left >= r.right || r.top >= r.bottom; }

VRect Widen(const Rect16& r) { return VRect{r.top, r.left, r.bottom, r.right}; }

int16_t Clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

Rect16 Narrow(const VRect& r) { return Rect16{Clamp16(r.top), Clamp16(r.left), Clamp16(r.bottom), Clamp16(r.right)}; }

Point16 Narrow(const VPoint& p) { return Point16{Clamp16(p.v), Clamp16(p.h)}; }

int16_t ImageModeOf(const HostDocument& doc) {
    switch (doc.depth) {
        case 16:
            return doc.rgb ? plugInModeRGB48 : plugInModeGray16;
        case 32:
            return doc.rgb ? plugInModeRGB96 : plugInModeGray32;
        default:
            return doc.rgb ? plugInModeRGBColor : plugInModeGrayScale;
    }
}

// One buffer handed to the module: the requested rectangle and planes of the layer or mask.
struct Region {
    std::vector<uint8_t> buffer;
    VRect rect{};
    int32_t rate = 1;
    int16_t loPlane = 0;
    int16_t hiPlane = 0;
    int32_t rowBytes = 0;
    bool present = false;
};

enum class RegionKind { Input, Output, Mask };

}  // namespace

struct FilterHost::HandleCell {
    char* data = nullptr;  // first member: a Handle is the address of this master pointer
    int32_t size = 0;
    bool locked = false;
};

struct FilterHost::Impl {
    std::unordered_map<Handle, std::unique_ptr<HandleCell>> handles;
    Region in, out, mask;

    static HandleCell* Find(FilterHost* host, Handle h) {
        auto it = host->impl_->handles.find(h);
        return it == host->impl_->handles.end() ? nullptr : it->second.get();
    }
    static void Log(FilterHost* host, HandleCallKind kind, Handle h, int32_t size, bool ok) {
        host->log.handleCalls.push_back(HandleCall{kind, h, size, ok});
    }

    // Handle callbacks.
    static Handle TW_CDECL NewHandle(int32_t size) {
        FilterHost* host = currentHost;
        if (!host) return nullptr;
        const int32_t call = ++host->log.newCalls;
        Handle result = nullptr;
        if (size >= 0 && !host->faults.newProc.Hits(call)) {
            auto cell = std::make_unique<HandleCell>();
            cell->data = static_cast<char*>(std::malloc(static_cast<size_t>(std::max(size, 1))));
            if (cell->data) {
                std::memset(cell->data, UnsetByte, static_cast<size_t>(std::max(size, 1)));
                cell->size = size;
                result = &cell->data;
                host->impl_->handles.emplace(result, std::move(cell));
            }
        }
        Log(host, HandleCallKind::New, result, size, result != nullptr);
        return result;
    }
    static void Dispose(Handle h, HandleCallKind kind) {
        FilterHost* host = currentHost;
        if (!host) return;
        auto it = host->impl_->handles.find(h);
        const bool known = it != host->impl_->handles.end();
        if (known) {
            std::free(it->second->data);
            host->impl_->handles.erase(it);
        }
        Log(host, kind, h, 0, known);
    }
    static void TW_CDECL DisposeHandle(Handle h) { Dispose(h, HandleCallKind::Dispose); }
    static void TW_CDECL DisposeRegularHandle(Handle h) { Dispose(h, HandleCallKind::DisposeRegular); }
    static int32_t TW_CDECL GetHandleSize(Handle h) {
        FilterHost* host = currentHost;
        if (!host) return 0;
        HandleCell* cell = Find(host, h);
        const int32_t size = cell ? cell->size : 0;
        Log(host, HandleCallKind::GetSize, h, size, cell != nullptr);
        return size;
    }
    static OSErr TW_CDECL SetHandleSize(Handle h, int32_t newSize) {
        FilterHost* host = currentHost;
        if (!host) return nilHandleErr;
        HandleCell* cell = Find(host, h);
        OSErr err = noErr;
        if (!cell) {
            err = nilHandleErr;
        } else if (newSize < 0) {
            err = memFullErr;
        } else {
            // The data always moves, as it may in an editor: a module must lock again.
            const size_t bytes = static_cast<size_t>(std::max(newSize, 1));
            char* data = static_cast<char*>(std::malloc(bytes));
            if (!data) {
                err = memFullErr;
            } else {
                std::memset(data, UnsetByte, bytes);
                std::memcpy(data, cell->data, static_cast<size_t>(std::min(cell->size, newSize)));
                std::free(cell->data);
                cell->data = data;
                cell->size = newSize;
            }
        }
        Log(host, HandleCallKind::SetSize, h, newSize, err == noErr);
        return err;
    }
    static Ptr TW_CDECL LockHandle(Handle h, Boolean /*moveHigh*/) {
        FilterHost* host = currentHost;
        if (!host) return nullptr;
        const int32_t call = ++host->log.lockCalls;
        HandleCell* cell = Find(host, h);
        Ptr result = nullptr;
        if (cell && !host->faults.lockProc.Hits(call)) {
            cell->locked = true;
            result = cell->data;
        }
        Log(host, HandleCallKind::Lock, h, 0, result != nullptr);
        return result;
    }
    static void TW_CDECL UnlockHandle(Handle h) {
        FilterHost* host = currentHost;
        if (!host) return;
        HandleCell* cell = Find(host, h);
        if (cell) cell->locked = false;  // not counted: one unlock undoes any number of locks
        Log(host, HandleCallKind::Unlock, h, 0, cell != nullptr);
    }
    static void TW_CDECL RecoverSpace(int32_t size) {
        if (FilterHost* host = currentHost) Log(host, HandleCallKind::RecoverSpace, nullptr, size, true);
    }

    // The other callbacks.
    static Boolean TW_CDECL TestAbort() {
        FilterHost* host = currentHost;
        if (!host) return 0;
        const int32_t call = ++host->log.abortCalls;
        const bool scripted = host->faults.abortFromCall > 0 && call >= host->faults.abortFromCall;
        const bool requested = host->cancelFlag && *host->cancelFlag != 0;
        if (host->onAbortTest) host->onAbortTest();
        return (scripted || requested) ? 1 : 0;
    }
    static void TW_CDECL Progress(int32_t done, int32_t total) {
        FilterHost* host = currentHost;
        if (!host) return;
        host->log.progress.push_back(ProgressReport{done, total});
        if (host->onProgress) host->onProgress(done, total);
    }
    static OSErr TW_CDECL AdvanceState() {
        FilterHost* host = currentHost;
        if (!host) return paramErr;
        const int32_t call = ++host->log.advanceCalls;
        host->CommitOutput();
        const bool cancelled = host->cancelFlag && *host->cancelFlag != 0;
        if (host->faults.advanceState.Hits(call) || cancelled) {
            const OSErr error = cancelled ? OSErr{userCanceledErr} : host->faults.advanceError;
            Release(host);
            host->log.requests.push_back(Request(host, true, error));
            return error;
        }
        return host->Deliver(true);
    }

    static AdvanceRequest Request(FilterHost* host, bool fromAdvanceState, OSErr result) {
        const FilterRecord& r = host->record_;
        AdvanceRequest q{};
        q.used32BitCoordinates = r.bigDocumentData && r.bigDocumentData->PluginUsing32BitCoordinates != 0;
        if (q.used32BitCoordinates) {
            q.inRect = r.bigDocumentData->inRect32;
            q.outRect = r.bigDocumentData->outRect32;
            q.maskRect = r.bigDocumentData->maskRect32;
        } else {
            q.inRect = Widen(r.inRect);
            q.outRect = Widen(r.outRect);
            q.maskRect = Widen(r.maskRect);
        }
        q.inLoPlane = r.inLoPlane;
        q.inHiPlane = r.inHiPlane;
        q.outLoPlane = r.outLoPlane;
        q.outHiPlane = r.outHiPlane;
        q.inputPadding = r.inputPadding;
        q.outputPadding = r.outputPadding;
        q.maskPadding = r.maskPadding;
        q.inputRate = r.inputRate;
        q.maskRate = r.maskRate;
        q.fromAdvanceState = fromAdvanceState;
        q.result = result;
        return q;
    }

    static void Release(FilterHost* host) {
        Impl& impl = *host->impl_;
        impl.in = Region{};
        impl.out = Region{};
        impl.mask = Region{};
        FilterRecord& r = host->record_;
        r.inData = r.outData = r.maskData = nullptr;
        r.inRowBytes = r.outRowBytes = r.maskRowBytes = 0;
    }

    // Fills one region's buffer from the layer (or the selection), or reports why it cannot.
    static OSErr Fill(FilterHost* host, RegionKind kind, Region& region, const VRect& rect, int32_t loPlane,
                      int32_t hiPlane, int32_t padding, Fixed rate) {
        region = Region{};
        if (IsEmpty(rect)) return noErr;
        const HostDocument& doc = host->document_;
        const bool mask = kind == RegionKind::Mask;
        if (mask && !doc.HasMask()) return noErr;  // no selection: no mask buffer
        if (mask) {
            loPlane = hiPlane = 0;
        } else if (loPlane < 0 || hiPlane < loPlane || hiPlane >= host->record_.planes) {
            return paramErr;
        }
        int32_t step = 1;
        if (kind != RegionKind::Output) {
            // Whole sampling steps only (integral sampling support).
            if (rate <= 0 || rate % 65536 != 0) return paramErr;
            step = rate / 65536;
        }
        if (!host->settings_.supportsPadding) padding = -3;
        if (padding < -3 || padding > 255) return paramErr;

        const int64_t width = int64_t{rect.right} - rect.left;
        const int64_t height = int64_t{rect.bottom} - rect.top;
        const int32_t sampleBytes = mask ? 1 : doc.SampleBytes();
        const int32_t planes = hiPlane - loPlane + 1;
        const int64_t pixelBytes = int64_t{planes} * sampleBytes;
        const int64_t rowBytes = width * pixelBytes + host->settings_.extraRowBytes;
        if (width > MaxRegionBytes || rowBytes > INT32_MAX || rowBytes * height > MaxRegionBytes) return memFullErr;

        // Document coordinates of the region's corners.
        const int64_t x0 = int64_t{rect.left} * step, x1 = (int64_t{rect.right} - 1) * step;
        const int64_t y0 = int64_t{rect.top} * step, y1 = (int64_t{rect.bottom} - 1) * step;
        const bool outside = x0 < 0 || y0 < 0 || x1 >= doc.width || y1 >= doc.height;
        if (outside && padding == -3) return paramErr;

        try {
            region.buffer.assign(static_cast<size_t>(rowBytes * height), UnsetByte);
        } catch (const std::bad_alloc&) {
            return memFullErr;
        }
        region.rect = rect;
        region.rate = step;
        region.loPlane = static_cast<int16_t>(loPlane);
        region.hiPlane = static_cast<int16_t>(hiPlane);
        region.rowBytes = static_cast<int32_t>(rowBytes);
        region.present = true;

        // Padding with a value: that value in every sample beyond the layer, at the layer's scale.
        std::vector<uint8_t> fill(static_cast<size_t>(pixelBytes), 0);
        if (padding >= 0) {
            for (int32_t p = 0; p < planes; ++p) {
                uint8_t* s = fill.data() + p * sampleBytes;
                if (sampleBytes == 1) {
                    *s = static_cast<uint8_t>(padding);
                } else if (sampleBytes == 2) {
                    const uint16_t v = static_cast<uint16_t>((padding * 32768 + 127) / 255);
                    std::memcpy(s, &v, 2);
                } else {
                    const float v = static_cast<float>(padding) / 255.0f;
                    std::memcpy(s, &v, 4);
                }
            }
        }
        const bool replicate = padding == -1 && doc.width > 0 && doc.height > 0;
        const int32_t docPlanes = mask ? 1 : doc.Planes();
        const int32_t copyPlanes = std::max(0, std::min(hiPlane, docPlanes - 1) - loPlane + 1);
        // Every plane of the layer, one sample apart: the pixels of a row inside the layer are
        // copied as one block.
        const bool wholePixels = step == 1 && loPlane == 0 && planes == docPlanes;
        for (int64_t j = 0; j < height; ++j) {
            uint8_t* row = region.buffer.data() + j * rowBytes;
            int64_t y = (rect.top + j) * step;
            const bool rowInside = y >= 0 && y < doc.height;
            if (!rowInside && replicate) y = std::clamp<int64_t>(y, 0, doc.height - 1);
            int64_t blockStart = 0, blockEnd = 0;  // columns of the block copy
            if (wholePixels && (rowInside || replicate)) {
                blockStart = std::clamp<int64_t>(-int64_t{rect.left}, 0, width);
                blockEnd = std::clamp<int64_t>(int64_t{doc.width} - rect.left, blockStart, width);
                if (blockEnd > blockStart) {
                    const int32_t x0 = static_cast<int32_t>(rect.left + blockStart), yi = static_cast<int32_t>(y);
                    const uint8_t* src =
                        mask ? &doc.mask[static_cast<size_t>(yi) * doc.width + x0] : doc.SampleAt(x0, yi, 0);
                    std::memcpy(row + blockStart * pixelBytes, src,
                                static_cast<size_t>((blockEnd - blockStart) * pixelBytes));
                }
            }
            for (int64_t i = 0; i < width; ++i) {
                if (i == blockStart && blockEnd > blockStart) {
                    i = blockEnd - 1;
                    continue;
                }
                uint8_t* dst = row + i * pixelBytes;
                int64_t x = (rect.left + i) * step;
                const bool inside = rowInside && x >= 0 && x < doc.width;
                if (!inside) {
                    if (!replicate) {
                        if (padding >= 0)
                            std::memcpy(dst, fill.data(), fill.size());
                        else
                            std::memset(dst, 0, static_cast<size_t>(pixelBytes));  // left undefined
                        continue;
                    }
                    x = std::clamp<int64_t>(x, 0, doc.width - 1);
                }
                const int32_t xi = static_cast<int32_t>(x), yi = static_cast<int32_t>(y);
                if (mask) {
                    *dst = doc.MaskAt(xi, yi);
                } else {
                    std::memcpy(dst, doc.SampleAt(xi, yi, loPlane), static_cast<size_t>(copyPlanes) * sampleBytes);
                    // Planes the host reports but the layer lacks read as zero.
                    std::memset(dst + copyPlanes * sampleBytes, 0,
                                static_cast<size_t>(planes - copyPlanes) * sampleBytes);
                }
            }
        }
        return noErr;
    }
};

FilterHost::FilterHost(HostDocument& document, const HostSettings& settings)
    : document_(document), settings_(settings), impl_(std::make_unique<Impl>()) {
    handleProcs_.handleProcsVersion = CurrentHandleProcsVersion;
    handleProcs_.numHandleProcs = CurrentHandleProcsCount;
    handleProcs_.newProc = &Impl::NewHandle;
    handleProcs_.disposeProc = &Impl::DisposeHandle;
    handleProcs_.getSizeProc = &Impl::GetHandleSize;
    handleProcs_.setSizeProc = &Impl::SetHandleSize;
    handleProcs_.lockProc = &Impl::LockHandle;
    handleProcs_.unlockProc = &Impl::UnlockHandle;
    handleProcs_.recoverSpaceProc = &Impl::RecoverSpace;
    handleProcs_.disposeRegularHandleProc = &Impl::DisposeRegularHandle;
    currentHost = this;
    PrepareRecord();
}

FilterHost::~FilterHost() {
    for (auto& entry : impl_->handles) std::free(entry.second->data);
    if (currentHost == this) currentHost = nullptr;
}

FilterHost* FilterHost::Current() { return currentHost; }

void FilterHost::PrepareRecord() {
    Impl::Release(this);
    HostDocument& doc = document_;
    VRect whole{0, 0, doc.height, doc.width};
    filterRect_ = whole;
    if (settings_.useFilterRect) {
        const VRect& f = settings_.filterRect;
        filterRect_ = VRect{std::max(f.top, 0), std::max(f.left, 0), std::min(f.bottom, doc.height),
                            std::min(f.right, doc.width)};
        if (IsEmpty(filterRect_)) filterRect_ = VRect{0, 0, 0, 0};
    }

    const Handle parameters = record_.parameters;  // kept between runs, as an editor does
    record_ = FilterRecord{};
    bigDocument_ = BigDocumentStruct{};
    std::memset(errorString_, 0, sizeof errorString_);
    FilterRecord& r = record_;

    r.abortProc = &Impl::TestAbort;
    r.progressProc = &Impl::Progress;
    r.parameters = parameters;
    const VPoint size{doc.height, doc.width};
    const VPoint floatCoord{filterRect_.top, filterRect_.left};
    r.imageSize = Narrow(size);
    r.planes = settings_.planes > 0 ? settings_.planes : static_cast<int16_t>(doc.Planes());
    r.filterRect = Narrow(filterRect_);
    r.background = RGB16{65535, 65535, 65535};
    r.foreground = RGB16{0, 0, 0};
    r.maxSpace = settings_.maxSpace;
    r.isFloating = 0;
    r.haveMask = doc.HasMask() ? 1 : 0;
    r.autoMask = 1;
    std::memset(r.backColor, 255, sizeof r.backColor);
    r.hostSig = settings_.hostSig;
    r.imageMode = settings_.imageMode >= 0 ? settings_.imageMode : ImageModeOf(doc);
    r.imageHRes = r.imageVRes = 72 << 16;
    r.floatCoord = Narrow(floatCoord);
    r.wholeSize = Narrow(size);
    r.monitor.gamma = static_cast<Fixed>(2.2 * 65536);
    r.platformData = &platformData_;
    r.handleProcs = &handleProcs_;
    r.filterCase = settings_.filterCase;
    if (r.filterCase == filterCaseNotSet) {
        if (doc.flat)
            r.filterCase = doc.HasMask() ? filterCaseFlatImageWithSelection : filterCaseFlatImageNoSelection;
        else
            r.filterCase = doc.HasMask() ? filterCaseEditableTransparencyWithSelection
                                         : filterCaseEditableTransparencyNoSelection;
    }
    r.dummyPlaneValue = -1;
    r.advanceState = settings_.hasAdvanceState ? &Impl::AdvanceState : nullptr;
    r.supportsPadding = settings_.supportsPadding ? 1 : 0;
    r.inputPadding = r.outputPadding = r.maskPadding = -3;  // error when out of bounds, until asked
    r.samplingSupport = 1;                                  // integral sampling
    r.inputRate = r.maskRate = 65536;
    r.inLayerPlanes = r.outLayerPlanes = static_cast<int16_t>(doc.ColourPlanes());
    r.inTransparencyMask = r.outTransparencyMask = 1;
    r.inColumnBytes = r.outColumnBytes = static_cast<int32_t>(doc.PixelBytes());
    r.inPlaneBytes = r.outPlaneBytes = doc.SampleBytes();
    r.inTileHeight = r.inTileWidth = r.outTileHeight = r.outTileWidth = 256;
    r.maskTileHeight = r.maskTileWidth = r.absTileHeight = r.absTileWidth = 256;
    r.errorString = &errorString_;
    r.depth = settings_.depth > 0 ? settings_.depth : doc.depth;
    if (settings_.hasBigDocument) {
        bigDocument_.imageSize32 = size;
        bigDocument_.filterRect32 = filterRect_;
        bigDocument_.floatCoord32 = floatCoord;
        bigDocument_.wholeSize32 = size;
        r.bigDocumentData = &bigDocument_;
    }
    r.maxSpace64 = settings_.maxSpace;
}

bool FilterHost::RegionsRequested() const {
    const AdvanceRequest q = Impl::Request(const_cast<FilterHost*>(this), false, noErr);
    return !IsEmpty(q.inRect) || !IsEmpty(q.outRect) || !IsEmpty(q.maskRect);
}

OSErr FilterHost::DeliverRequestedRegions() { return Deliver(false); }

OSErr FilterHost::Deliver(bool fromAdvanceState) {
    AdvanceRequest q = Impl::Request(this, fromAdvanceState, noErr);
    Impl::Release(this);
    Impl& impl = *impl_;
    OSErr err = Impl::Fill(this, RegionKind::Input, impl.in, q.inRect, q.inLoPlane, q.inHiPlane, q.inputPadding,
                           q.inputRate);
    if (err == noErr)
        err = Impl::Fill(this, RegionKind::Output, impl.out, q.outRect, q.outLoPlane, q.outHiPlane, q.outputPadding,
                         65536);
    if (err == noErr)
        err = Impl::Fill(this, RegionKind::Mask, impl.mask, q.maskRect, 0, 0, q.maskPadding, q.maskRate);
    if (err != noErr) {
        Impl::Release(this);
    } else {
        FilterRecord& r = record_;
        const int32_t sampleBytes = document_.SampleBytes();
        if (impl.in.present) {
            r.inData = impl.in.buffer.data();
            r.inRowBytes = impl.in.rowBytes;
            r.inColumnBytes = (impl.in.hiPlane - impl.in.loPlane + 1) * sampleBytes;
            r.inPlaneBytes = sampleBytes;
        }
        if (impl.out.present) {
            r.outData = impl.out.buffer.data();
            r.outRowBytes = impl.out.rowBytes;
            r.outColumnBytes = (impl.out.hiPlane - impl.out.loPlane + 1) * sampleBytes;
            r.outPlaneBytes = sampleBytes;
        }
        if (impl.mask.present) {
            r.maskData = impl.mask.buffer.data();
            r.maskRowBytes = impl.mask.rowBytes;
        }
    }
    q.result = err;
    log.requests.push_back(q);
    if (onAdvance) onAdvance(q);
    return err;
}

void FilterHost::CommitOutput() {
    Region& out = impl_->out;
    if (!out.present) return;
    out.present = false;  // taken once; the buffer stays valid until the next delivery
    HostDocument& doc = document_;
    // Only pixels of the layer inside the filter rectangle change.
    const int32_t top = std::max(out.rect.top, filterRect_.top), bottom = std::min(out.rect.bottom, filterRect_.bottom);
    const int32_t left = std::max(out.rect.left, filterRect_.left), right = std::min(out.rect.right, filterRect_.right);
    const int32_t lastPlane = std::min<int32_t>(out.hiPlane, doc.Planes() - 1);
    if (top >= bottom || left >= right || lastPlane < out.loPlane) return;
    const int32_t sampleBytes = doc.SampleBytes();
    const size_t pixelBytes = static_cast<size_t>(out.hiPlane - out.loPlane + 1) * sampleBytes;
    const bool masked = record_.autoMask != 0 && doc.HasMask();
    // Every plane of the layer: each row's pixels go back as one block.
    const bool wholePixels = out.loPlane == 0 && pixelBytes == doc.PixelBytes();
    for (int32_t y = top; y < bottom; ++y) {
        const uint8_t* row = out.buffer.data() + static_cast<size_t>(y - out.rect.top) * out.rowBytes;
        if (!masked && wholePixels) {
            std::memcpy(doc.SampleAt(left, y, 0), row + static_cast<size_t>(left - out.rect.left) * pixelBytes,
                        static_cast<size_t>(right - left) * pixelBytes);
            continue;
        }
        for (int32_t x = left; x < right; ++x) {
            const uint8_t* src = row + static_cast<size_t>(x - out.rect.left) * pixelBytes;
            if (!masked) {
                std::memcpy(doc.SampleAt(x, y, out.loPlane), src,
                            static_cast<size_t>(lastPlane - out.loPlane + 1) * sampleBytes);
                continue;
            }
            // autoMask: the host keeps the selection, blending by the mask value.
            const double m = doc.MaskAt(x, y) / 255.0;
            for (int32_t p = out.loPlane; p <= lastPlane; ++p) {
                const uint8_t* s = src + static_cast<size_t>(p - out.loPlane) * sampleBytes;
                double v;
                if (sampleBytes == 1) {
                    v = *s;
                } else if (sampleBytes == 2) {
                    uint16_t u;
                    std::memcpy(&u, s, 2);
                    v = u;
                } else {
                    float f;
                    std::memcpy(&f, s, 4);
                    v = f;
                }
                const double old = doc.Sample(x, y, p);
                doc.SetSample(x, y, p, old + (v - old) * m);
            }
        }
    }
}

int16_t FilterHost::CallSelector(int16_t selector) {
    currentHost = this;
    int16_t result = 0;
    if (!entry_) {
        result = paramErr;
    } else {
        entry_(selector, &record_, &dataSlot_, &result);
        CommitOutput();
    }
    log.selectors.push_back(SelectorCall{selector, result});
    return result;
}

int16_t FilterHost::RunAbout() {
    currentHost = this;
    AboutRecord about{};
    about.platformData = &platformData_;
    int16_t result = 0;
    if (!entry_)
        result = paramErr;
    else
        entry_(filterSelectorAbout, &about, &dataSlot_, &result);
    log.selectors.push_back(SelectorCall{filterSelectorAbout, result});
    return result;
}

int16_t FilterHost::RunFilter() {
    PrepareRecord();
    if (adjustRecord) adjustRecord(record_);
    std::vector<uint8_t> saved;
    if (settings_.revertOnError) saved = document_.pixels;

    int16_t result = noErr;
    bool started = false;
    if (settings_.sendParameters) result = CallSelector(filterSelectorParameters);
    if (result == noErr) result = CallSelector(filterSelectorPrepare);
    if (result == noErr) {
        result = CallSelector(filterSelectorStart);
        started = result == noErr;
    }
    if (started) {
        int32_t continues = 0;
        while (result == noErr && RegionsRequested()) {
            if (continues++ >= settings_.maxContinueCalls) {
                result = hostErrContinueLimit;
                break;
            }
            result = Deliver(false);
            if (result == noErr) result = CallSelector(filterSelectorContinue);
        }
        // Finish follows every start that succeeded, also after a failed or cancelled continue.
        const int16_t finish = CallSelector(filterSelectorFinish);
        if (result == noErr) result = finish;
    }
    Impl::Release(this);
    if (result != noErr && settings_.revertOnError) document_.pixels = std::move(saved);
    return result;
}

size_t FilterHost::LiveHandleCount() const { return impl_->handles.size(); }

bool FilterHost::IsLiveHandle(Handle h) const { return impl_->handles.count(h) != 0; }

bool FilterHost::IsLocked(Handle h) const {
    auto it = impl_->handles.find(h);
    return it != impl_->handles.end() && it->second->locked;
}
