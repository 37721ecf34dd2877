/*
 * Writes a PNG's IDAT and IEND chunks from rows handed over by a callback, compressing bands of
 * rows on several threads. WritePngImageData cuts the image into bands of whole rows; worker
 * threads claim bands in order from an atomic counter and run DeflateBand, which filters the
 * band's rows, primes a raw deflate stream with the filtered bytes just before the band and keeps
 * the band's Adler-32. The caller's thread waits for each band in turn, puts the zlib header
 * before the first band, combines the checksums and appends the total after the last, writes each
 * band as one IDAT chunk and reports its rows. The bands' done and failed flags are shared under
 * one mutex and condition variable.
 */
#include "host/PngImageData.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sched.h>
#endif

namespace {

constexpr size_t WindowBytes = 32768;  // deflate's window: how far back a match may reach

// PNG's filter types.
enum : uint8_t { FilterNone = 0, FilterSub = 1, FilterUp = 2, FilterAverage = 3, FilterPaeth = 4 };

// PNG's Paeth predictor picks whichever of left a, above b and upper-left c is nearest a + b - c,
// ties going to a, then b. With a 10, b 20, c 15: p is 15, the distances are 5, 5 and 0, so c
// wins.
inline uint8_t PaethPredictor(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

// A filtered row's cost as libpng's heuristic weighs it: the sum of its bytes taken as signed
// magnitudes. Rows of small differences deflate best.
size_t FilteredCost(const uint8_t* out, size_t n) {
    size_t sum = 0;
    // Bytes are read as signed differences: 255 counts as 1 and 128 as 128, so values wrapped just
    // below zero are as cheap as small positive ones.
    for (size_t i = 0; i < n; ++i) sum += out[i] < 128 ? out[i] : 256 - out[i];
    return sum;
}

// One row filtered, its filter byte first, with the filter of the lowest cost (ties to the
// lower type). previous is the row above, zeros above the first row.
void FilterRow(const uint8_t* row, const uint8_t* previous, size_t rowBytes, int32_t bpp, uint8_t* out,
               uint8_t* scratch) {
    // b is the left neighbour's distance in bytes, limited to the row for rows narrower than one
    // pixel; bytes before b have no left neighbour and treat it as 0.
    const size_t n = rowBytes, b = std::min(static_cast<size_t>(bpp), rowBytes);
    // Starting from SIZE_MAX means the first trial, None, is always taken before any comparison.
    size_t best = SIZE_MAX;
    for (uint8_t type = FilterNone; type <= FilterPaeth; ++type) {
        // Each trial is built in scratch, after a spare first byte; only a trial that wins is
        // copied to out.
        uint8_t* f = scratch + 1;
        switch (type) {
            case FilterNone:
                std::memcpy(f, row, n);
                break;
            case FilterSub:
                for (size_t i = 0; i < b; ++i) f[i] = row[i];
                for (size_t i = b; i < n; ++i) f[i] = static_cast<uint8_t>(row[i] - row[i - b]);
                break;
            case FilterUp:
                for (size_t i = 0; i < n; ++i) f[i] = static_cast<uint8_t>(row[i] - previous[i]);
                break;
            case FilterAverage:
                for (size_t i = 0; i < b; ++i) f[i] = static_cast<uint8_t>(row[i] - (previous[i] >> 1));
                for (size_t i = b; i < n; ++i) f[i] = static_cast<uint8_t>(row[i] - ((row[i - b] + previous[i]) >> 1));
                break;
            default:
                // With left and upper-left taken as 0, Paeth predicts the byte above, the same as
                // Up.
                for (size_t i = 0; i < b; ++i) f[i] = static_cast<uint8_t>(row[i] - previous[i]);
                for (size_t i = b; i < n; ++i)
                    f[i] = static_cast<uint8_t>(row[i] - PaethPredictor(row[i - b], previous[i], previous[i - b]));
                break;
        }
        const size_t cost = FilteredCost(f, n);
        // A strict comparison keeps the earlier, lower filter type on a tie.
        if (cost < best) {
            best = cost;
            out[0] = type;
            std::memcpy(out + 1, f, n);
        }
    }
}

// Rows [first, last) filtered, each 1 + rowBytes bytes, into out; the row above first is
// made too when there is one.
void FilterRows(const PngFileRow& fileRow, size_t rowBytes, int32_t bpp, int32_t first, int32_t last,
                std::vector<uint8_t>& out, std::vector<uint8_t>& rows) {
    // One row of zeros above the image, and a row of scratch space for the trials.
    const int32_t from = first > 0 ? first - 1 : first;
    // Only a run starting at row 0 gets a zero row before it; any other run fetches row first - 1
    // into that place, so Up, Average and Paeth see the real row above.
    const size_t above = first > 0 ? 0 : rowBytes;
    // Layout, all zeroed: the optional zero row, rows from..last, then rowBytes + 1 bytes of
    // scratch. Rows 0 to 2 of 4 bytes each take 4 + 8 + 5 = 17 bytes.
    rows.assign(above + static_cast<size_t>(last - from) * rowBytes + rowBytes + 1, 0);
    uint8_t* image = rows.data() + above;
    // The row above a band is fetched again here, so each band boundary row is asked of fileRow
    // twice.
    for (int32_t y = from; y < last; ++y) fileRow(y, image + static_cast<size_t>(y - from) * rowBytes);
    uint8_t* scratch = rows.data() + rows.size() - (rowBytes + 1);
    out.resize(static_cast<size_t>(last - first) * (rowBytes + 1));
    for (int32_t y = first; y < last; ++y) {
        const uint8_t* row = image + static_cast<size_t>(y - from) * rowBytes;
        // row - rowBytes is either the zero row or row first - 1, both held in the same buffer.
        FilterRow(row, row - rowBytes, rowBytes, bpp, out.data() + static_cast<size_t>(y - first) * (rowBytes + 1),
                  scratch);
    }
}

// One band of rows: its deflated bytes, the Adler-32 and length of its filtered bytes, and the
// done and failed flags, which are written and read under the writer's mutex.
struct Band {
    int32_t top = 0, bottom = 0;
    std::vector<uint8_t> deflated;
    uLong adler = 1;
    uLong rawBytes = 0;
    bool done = false;
    bool failed = false;
};

// Deflates one band: raw deflate primed with the data before it, ended by a sync flush, or by
// the stream's end for the last band.
bool DeflateBand(const PngFileRow& fileRow, size_t rowBytes, int32_t bpp, int level, bool last, Band& band) {
    std::vector<uint8_t> data, rows, window;
    FilterRows(fileRow, rowBytes, bpp, band.top, band.bottom, data, rows);
    band.rawBytes = static_cast<uLong>(data.size());
    // A checksum of this band alone, from zlib's start value 1; the writer combines the bands in
    // order.
    band.adler = adler32(1, data.data(), static_cast<uInt>(data.size()));
    z_stream z{};
    // Window bits of -15 give raw deflate without a zlib header or trailer, since the whole stream
    // gets exactly one of each from the writer; memory level 8 is zlib's default.
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    bool ok = true;
    if (band.top > 0) {
        // Enough rows above the band to fill the 32 KiB window, refiltered exactly as the previous
        // band filtered them, since each row's filter depends only on the row and the one above.
        // rowBytes 1000 gives (32768 + 1000) / 1001 = 33 rows, 33033 bytes, of which the last
        // 32768 are kept.
        const int32_t rowsBefore = static_cast<int32_t>(std::min<size_t>(
            static_cast<size_t>(band.top), (WindowBytes + rowBytes) / (rowBytes + 1)));
        FilterRows(fileRow, rowBytes, bpp, band.top - rowsBefore, band.top, window, rows);
        const size_t keep = std::min(window.size(), WindowBytes);
        ok = deflateSetDictionary(&z, window.data() + window.size() - keep, static_cast<uInt>(keep)) == Z_OK;
    }
    if (ok) {
        // deflateBound sizes a single deflate call over all the input; the 16 extra bytes leave
        // room for the empty stored block that a sync flush adds.
        band.deflated.resize(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
        z.next_in = data.data();
        z.avail_in = static_cast<uInt>(data.size());
        z.next_out = band.deflated.data();
        z.avail_out = static_cast<uInt>(band.deflated.size());
        // One call takes the whole band. A sync flush ends on a byte boundary without ending the
        // stream, so the next band's bytes can follow directly; only the last band writes the
        // final block.
        const int status = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
        // A middle band succeeds only if all input was consumed; the last one only if the stream
        // was ended.
        ok = last ? status == Z_STREAM_END : (status == Z_OK && z.avail_in == 0);
        band.deflated.resize(band.deflated.size() - z.avail_out);
    }
    deflateEnd(&z);
    return ok;
}

void PutBigEndian(uint8_t* out, uint32_t v) {
    out[0] = static_cast<uint8_t>(v >> 24);
    out[1] = static_cast<uint8_t>(v >> 16);
    out[2] = static_cast<uint8_t>(v >> 8);
    out[3] = static_cast<uint8_t>(v);
}

// One chunk: length, type, data, and the CRC of type and data.
bool WriteChunk(std::FILE* file, const char type[4], const uint8_t* data, size_t length) {
    uint8_t head[8], tail[4];
    PutBigEndian(head, static_cast<uint32_t>(length));
    std::memcpy(head + 4, type, 4);
    // The CRC covers the type and data but not the length.
    uLong crc = crc32(0, head + 4, 4);
    if (length > 0) crc = crc32(crc, data, static_cast<uInt>(length));
    PutBigEndian(tail, static_cast<uint32_t>(crc));
    return std::fwrite(head, 1, 8, file) == 8 && (length == 0 || std::fwrite(data, 1, length, file) == length) &&
           std::fwrite(tail, 1, 4, file) == 4;
}

}  // namespace

int32_t UsableProcessorCount() {
#ifndef _WIN32
    cpu_set_t set;
    // Outside Windows the affinity mask counts only the processors this process may run on;
    // otherwise, or when it fails, hardware_concurrency is used, and 1 when that reports 0.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
#endif
    const unsigned count = std::thread::hardware_concurrency();
    return count > 0 ? static_cast<int32_t>(count) : 1;
}

bool WritePngImageData(std::FILE* file, int32_t height, size_t rowBytes, int32_t bytesPerPixel,
                       const PngFileRow& fileRow, std::string& error, const RowProgress& progress,
                       const PngImageDataSettings& settings) {
    if (height <= 0 || rowBytes == 0 || bytesPerPixel <= 0) {
        error = "an image without pixels";
        return false;
    }
    // Whole rows per band, at least one even when a row exceeds bandBytes and at most the image.
    // bandBytes 262144 and rowBytes 4000 give 262144 / 4001 = 65 rows, so a 100-row image is two
    // bands: rows 0–65 and 65–100.
    const int32_t bandRows = static_cast<int32_t>(
        std::clamp<size_t>(settings.bandBytes / (rowBytes + 1), 1, static_cast<size_t>(height)));
    const int32_t bandCount = (height + bandRows - 1) / bandRows;
    std::vector<Band> bands(static_cast<size_t>(bandCount));
    for (int32_t b = 0; b < bandCount; ++b) {
        bands[b].top = b * bandRows;
        bands[b].bottom = std::min(height, (b + 1) * bandRows);
    }
    // Never more threads than bands, since a worker without a band would only exit.
    const int32_t threads =
        std::clamp(settings.threads > 0 ? settings.threads : UsableProcessorCount(), 1, bandCount);

    // Workers take the bands in order; the caller's thread writes them in order as they are done.
    std::mutex mutex;
    std::condition_variable bandDone;
    // Bands are claimed in increasing order, so the bands the writer waits for first are the first
    // ones started.
    std::atomic<int32_t> nextBand{0};
    // Once set, workers take no new band; a band already started is finished.
    std::atomic<bool> stop{false};
    auto work = [&] {
        for (;;) {
            const int32_t b = nextBand.fetch_add(1);
            if (b >= bandCount || stop.load()) return;
            Band& band = bands[b];
            bool ok;
            // An exception escaping a thread's function would end the program, so running out of
            // memory becomes a failed band.
            try {
                ok = DeflateBand(fileRow, rowBytes, bytesPerPixel, settings.level, b == bandCount - 1, band);
            } catch (const std::bad_alloc&) {
                ok = false;
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                // Set under the lock, so the writer's wait cannot miss the change.
                band.failed = !ok;
                band.done = true;
            }
            bandDone.notify_all();
        }
    };
    std::vector<std::thread> workers;
    for (int32_t t = 0; t < threads; ++t) workers.emplace_back(work);

    static const uint8_t ZlibHeader[2] = {0x78, 0x5E};  // deflate, 32 KiB window, a fast level
    uLong adler = 1;
    bool ok = true;
    for (int32_t b = 0; b < bandCount && ok; ++b) {
        Band& band = bands[b];
        {
            std::unique_lock<std::mutex> lock(mutex);
            bandDone.wait(lock, [&band] { return band.done; });
        }
        if (band.failed) {
            error = "out of memory";
            ok = false;
            break;
        }
        // Each band's checksum is folded in with its byte count, giving the Adler-32 of all
        // filtered bytes in order.
        adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.rawBytes));
        std::vector<uint8_t>& data = band.deflated;
        // The zlib header goes before the first band's raw deflate, and the big-endian Adler-32
        // after the last band's final block, making one complete zlib stream.
        if (b == 0) data.insert(data.begin(), ZlibHeader, ZlibHeader + 2);
        if (b == bandCount - 1) {
            uint8_t sum[4];
            PutBigEndian(sum, static_cast<uint32_t>(adler));
            data.insert(data.end(), sum, sum + 4);
        }
        // Each band is its own IDAT chunk; a decoder reads consecutive IDAT chunks as one stream.
        if (!WriteChunk(file, "IDAT", data.data(), data.size())) {
            error = std::strerror(errno);
            ok = false;
            break;
        }
        // Swapping with an empty vector releases the written band's memory, not just its length.
        std::vector<uint8_t>().swap(data);
        // The band's rows are reported one by one only after the band is written; stopping leaves
        // the outer loop through ok.
        for (int32_t y = band.top; y < band.bottom && progress; ++y) {
            if (!progress(y + 1, height)) {
                error = StoppedByCaller;
                ok = false;
                break;
            }
        }
    }
    // Stop before joining, so workers take no more bands and the join only waits for bands already
    // started.
    stop = true;
    for (std::thread& t : workers) t.join();
    // IEND is written only on success, so a stopped or failed write leaves the file without it.
    if (ok && !WriteChunk(file, "IEND", nullptr, 0)) {
        error = std::strerror(errno);
        ok = false;
    }
    return ok;
}
