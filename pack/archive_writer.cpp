/*
 * Builds a one-file setup: a PE stub followed by the archive of a staging folder. PackFolder lists
 * the files sorted by extension then name, marks files whose content repeats, splits the stored
 * files into runs and compresses each run as one LZMA stream on worker threads. It then writes the
 * stub, padding, header, index and data to a side file and renames that to the output. Entry CRCs
 * come from the bytes the encoder read through FileFeed; the CRCs from FindCopies only group
 * candidate duplicates.
 */
#include "pack/archive_writer.h"

#include "pack/archive_format.h"

#include <LzmaEnc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The dictionary is the largest stream's size held between these bounds, since a dictionary larger
// than a stream gains nothing.
constexpr uint32_t kMaxDictionary = 64u << 20;
constexpr uint32_t kMinDictionary = 1u << 16;
// Below this a payload stays one stream: splitting it would cost more size than it saves time.
constexpr uint64_t kOneStreamBelow = 16u << 20;
// With the count chosen automatically, one stream per 40 MiB, from 2 up to kMaxAutoStreams.
constexpr uint64_t kBytesPerStream = 40u << 20;
constexpr unsigned kMaxAutoStreams = 8;

// One file of the staging folder. copyOf stays SIZE_MAX for a file stored itself; otherwise it is
// the index of the earlier file with equal content.
struct SourceFile {
    fs::path path;
    std::string name;  // relative, backslashes, UTF-8
    uint64_t size = 0;
    uint64_t fileTime = 0;
    uint32_t crc = 0;
    size_t copyOf = SIZE_MAX;  // the earlier file of the same content, stored in its place
};

std::string Utf8(const fs::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Converts through the system clock to nanoseconds since 1970, then to 100 ns ticks, adding the
// ticks between 1601 and 1970. Times before 1601 become 0.
uint64_t WindowsFileTime(fs::file_time_type time) {
    using namespace std::chrono;
    const auto since1970 = duration_cast<nanoseconds>(file_clock::to_sys(time).time_since_epoch()).count();
    const int64_t ticks = since1970 / 100 + 116444736000000000LL;
    return ticks < 0 ? 0 : static_cast<uint64_t>(ticks);
}

// Lower-cased extension of the last path part, dot included; "a.b\c" has none, since its dot comes
// before the last backslash.
std::string Extension(const std::string& name) {
    const size_t dot = name.rfind('.');
    const size_t slash = name.rfind('\\');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension = name.substr(dot);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

// The error_code overloads leave each filesystem failure in code; a set code ends the walk and is
// reported after the loop.
bool ListFiles(const fs::path& staging, std::vector<SourceFile>& files, std::string& error) {
    std::error_code code;
    if (!fs::is_directory(staging, code)) {
        error = Utf8(staging) + ": not a folder";
        return false;
    }
    for (fs::recursive_directory_iterator it(staging, code), end; !code && it != end; it.increment(code)) {
        const auto status = it->symlink_status(code);
        if (code) break;
        const std::string name = [&] {
            std::string text = Utf8(it->path().lexically_relative(staging));
            std::replace(text.begin(), text.end(), '/', '\\');
            return text;
        }();
        if (fs::is_symlink(status)) {
            // What a link points to is not the staging folder's to ship.
            error = name + ": is a link; the staging folder must hold the files themselves";
            return false;
        }
        if (fs::is_directory(status)) continue;
        if (!fs::is_regular_file(status)) {
            error = name + ": is not a plain file";
            return false;
        }
        // The stub applies the same check through DecodeIndex, so a name it would refuse is
        // refused here already.
        if (!IsPlainRelativePath(name)) {
            error = name + ": this name cannot be unpacked on Windows";
            return false;
        }
        // Size and time are taken now; FileFeed later reads exactly this many bytes.
        SourceFile file{it->path(), name, fs::file_size(it->path(), code), 0};
        if (code) break;
        file.fileTime = WindowsFileTime(fs::last_write_time(it->path(), code));
        files.push_back(std::move(file));
    }
    if (code) {
        error = Utf8(staging) + ": " + code.message();
        return false;
    }
    if (files.empty()) {
        error = Utf8(staging) + ": the folder holds no file";
        return false;
    }
    // Like files side by side compress best: by kind, then by name.
    std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) {
        const std::string ea = Extension(a.name), eb = Extension(b.name);
        return ea != eb ? ea < eb : a.name < b.name;
    });
    return true;
}

// Reads 1 MiB blocks until the stream fails, and the last partial block still counts through
// gcount. Returns false on a read error or when the bytes read differ from the listed size.
bool ReadCrc(SourceFile& file) {
    std::ifstream in(file.path, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    uint32_t crc = 0;
    uint64_t read = 0;
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<size_t>(in.gcount());
        crc = Crc32(buffer.data(), got, crc);
        read += got;
    }
    file.crc = crc;
    return !in.bad() && read == file.size;
}

// Equal only if every block matches and both files reach their end together with no read error.
bool SameContent(const fs::path& a, const fs::path& b) {
    std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
    std::vector<char> x(1 << 16), y(1 << 16);
    while (first && second) {
        first.read(x.data(), static_cast<std::streamsize>(x.size()));
        second.read(y.data(), static_cast<std::streamsize>(y.size()));
        if (first.gcount() != second.gcount() || !std::equal(x.begin(), x.begin() + first.gcount(), y.begin()))
            return false;
    }
    return !first.bad() && !second.bad() && first.eof() && second.eof();
}

// A file shipped twice (the setup under its two names) is stored once: each later file of the
// same content is marked as a copy of the first.
bool FindCopies(std::vector<SourceFile>& files, std::string& error) {
    // Files are grouped by size and CRC, then confirmed by a byte compare, so two files with equal
    // CRC but different content are both stored. Only stored files join a group, so each copy
    // points at the first stored file of its content in sorted order.
    std::map<std::pair<uint64_t, uint32_t>, std::vector<size_t>> byIdentity;
    for (size_t i = 0; i < files.size(); ++i) {
        if (!ReadCrc(files[i])) {
            error = files[i].name + ": cannot be read";
            return false;
        }
        auto& alike = byIdentity[{files[i].size, files[i].crc}];
        for (size_t earlier : alike)
            if (SameContent(files[earlier].path, files[i].path)) {
                files[i].copyOf = earlier;
                break;
            }
        if (files[i].copyOf == SIZE_MAX) alike.push_back(i);
    }
    return true;
}

// The stored files of each stream: runs in the sorted order, as even as runs can be (the least
// largest stream that a run-by-run cut allows, found by bisection).
std::vector<std::vector<size_t>> SplitIntoStreams(const std::vector<SourceFile>& files, unsigned wanted) {
    std::vector<size_t> stored;
    uint64_t total = 0, biggest = 0;
    for (size_t i = 0; i < files.size(); ++i)
        if (files[i].copyOf == SIZE_MAX) {
            stored.push_back(i);
            total += files[i].size;
            biggest = std::max(biggest, files[i].size);
        }
    // With wanted at 0 the count comes from the total: one stream below 16 MiB, otherwise one per
    // 40 MiB rounded up, from 2 to 8; e.g. 100 MiB gives 3. The count never exceeds the number of
    // stored files.
    unsigned count = wanted;
    if (count == 0)
        count = total < kOneStreamBelow ? 1
                                        : static_cast<unsigned>(std::clamp<uint64_t>(
                                              (total + kBytesPerStream - 1) / kBytesPerStream, 2, kMaxAutoStreams));
    count = static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(count, stored.size())));
    // Greedy cut: a new run starts when the next file would push the current one past capacity. A
    // run always takes at least one file, so a file larger than capacity sits alone.
    auto cut = [&](uint64_t capacity) {
        std::vector<std::vector<size_t>> streams(1);
        uint64_t running = 0;
        for (size_t i : stored) {
            if (!streams.back().empty() && running + files[i].size > capacity) {
                streams.emplace_back();
                running = 0;
            }
            streams.back().push_back(i);
            running += files[i].size;
        }
        return streams;
    };
    // No capacity below the largest file or the even share can give count runs, and capacity total
    // gives one run, so bisection finds the least capacity giving at most count runs. E.g. 30, 30
    // and 40 MiB with count 2: low is 50, capacities below 60 give three runs, so runs are [30,
    // 30] and [40].
    uint64_t low = std::max<uint64_t>(biggest, (total + count - 1) / count), high = std::max<uint64_t>(total, 1);
    while (low < high) {
        const uint64_t middle = low + (high - low) / 2;
        if (cut(middle).size() <= count)
            high = middle;
        else
            low = middle + 1;
    }
    return cut(low);
}

// Non-throwing, so the encoder sees a null pointer on failure rather than an exception.
void* Allocate(void*, size_t size) { return size == 0 ? nullptr : ::operator new(size, std::nothrow); }
void Free(void*, void* address) { ::operator delete(address); }
ISzAlloc g_allocator = {Allocate, Free};

// Feeds a stream's files to the encoder one after the other, taking each file's CRC on the way.
struct FileFeed {
    ISeqInStream vtable;  // first: the encoder hands back its address
    const std::vector<SourceFile>* files = nullptr;
    const std::vector<size_t>* order = nullptr;
    size_t next = 0;
    std::ifstream current;
    uint64_t left = 0;
    uint32_t crc = 0;
    // One CRC per file of the run, in order, pushed when the file is closed.
    std::vector<uint32_t> crcs;
    bool failed = false;
    std::string error;

    // Fills the buffer across file boundaries: a used-up file is closed and its CRC recorded, then
    // the next opens. Returning fewer bytes than asked, zero included, tells the encoder the input
    // has ended. A zero-size file is opened and closed at once, recording CRC 0.
    static SRes Read(void* self, void* buffer, size_t* size) {
        auto* feed = static_cast<FileFeed*>(self);
        size_t done = 0;
        while (done < *size) {
            if (feed->left == 0) {
                if (feed->current.is_open()) {
                    feed->current.close();
                    feed->crcs.push_back(feed->crc);
                }
                if (feed->next == feed->order->size()) break;
                const SourceFile& file = (*feed->files)[(*feed->order)[feed->next++]];
                feed->current.open(file.path, std::ios::binary);
                feed->left = file.size;
                feed->crc = 0;
                if (!feed->current) return feed->Fail(file.name + ": cannot be read");
                continue;
            }
            const size_t take = static_cast<size_t>(std::min<uint64_t>(*size - done, feed->left));
            char* out = static_cast<char*>(buffer) + done;
            feed->current.read(out, static_cast<std::streamsize>(take));
            // A short read means the file shrank after it was listed.
            if (static_cast<size_t>(feed->current.gcount()) != take)
                return feed->Fail((*feed->files)[(*feed->order)[feed->next - 1]].name + ": changed while being packed");
            feed->crc = Crc32(out, take, feed->crc);
            feed->left -= take;
            done += take;
        }
        *size = done;
        return SZ_OK;
    }
    // Records the message and returns a read error, which makes the encoder stop with a failure.
    SRes Fail(std::string text) {
        failed = true;
        error = std::move(text);
        return SZ_ERROR_READ;
    }
};

struct MemorySink {
    ISeqOutStream vtable;  // first, as above
    std::vector<uint8_t> bytes;
    // Appends all it is given and reports the full size, so the encoder never sees a short write.
    static size_t Write(void* self, const void* data, size_t size) {
        auto* sink = static_cast<MemorySink*>(self);
        const auto* p = static_cast<const uint8_t*>(data);
        sink->bytes.insert(sink->bytes.end(), p, p + size);
        return size;
    }
};

// The result of one worker: error stays empty on success, and crcs holds one CRC per file of the
// run.
struct EncodedStream {
    ArchiveStream stream;
    std::vector<uint8_t> packed;
    std::vector<uint32_t> crcs;
    std::string error;
};

// Runs on a worker thread and writes only into out.
void EncodeStream(const std::vector<SourceFile>& files, const std::vector<size_t>& order, uint32_t dictionary,
                  EncodedStream& out) {
    FileFeed feed;
    feed.vtable.Read = &FileFeed::Read;
    feed.files = &files;
    feed.order = &order;
    MemorySink sink;
    sink.vtable.Write = &MemorySink::Write;
    // unpackedBytes comes from the listed sizes; a file that reads short fails in FileFeed
    // instead.
    for (size_t i : order) out.stream.unpackedBytes += files[i].size;
    CLzmaEncHandle encoder = LzmaEnc_Create(&g_allocator);
    if (encoder == nullptr) {
        out.error = "out of memory";
        return;
    }
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    // Level 9 with 128 fast bytes; one thread per encoder, since streams already run in parallel.
    props.level = 9;
    props.dictSize = dictionary;
    props.fb = 128;
    props.numThreads = 1;
    SizeT propertyBytes = kLzmaPropertyBytes;
    SRes result = LzmaEnc_SetProps(encoder, &props);
    // The 5 property bytes go into the stream record, and DecodeStream hands them to the decoder.
    if (result == SZ_OK) result = LzmaEnc_WriteProperties(encoder, out.stream.properties, &propertyBytes);
    if (result == SZ_OK)
        result = LzmaEnc_Encode(encoder, &sink.vtable, &feed.vtable, nullptr, &g_allocator, &g_allocator);
    LzmaEnc_Destroy(encoder, &g_allocator, &g_allocator);
    // A file that ends the stream has its CRC taken when the encoder asks for more.
    if (feed.current.is_open()) feed.crcs.push_back(feed.crc);
    // The feed's message names the file, so it is reported ahead of the encoder's code.
    if (feed.failed)
        out.error = feed.error;
    else if (result != SZ_OK)
        out.error = "the compression failed (" + std::to_string(result) + ")";
    else if (feed.crcs.size() != order.size())
        out.error = "a file changed while being packed";
    out.packed = std::move(sink.bytes);
    out.crcs = std::move(feed.crcs);
    out.stream.packedBytes = out.packed.size();
    out.stream.packedCrc = Crc32(out.packed.data(), out.packed.size());
}

// False if the file cannot be opened or a read fails.
bool ReadWhole(const fs::path& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

// Reads and checks the stub, lists and deduplicates the files, splits and encodes them in
// parallel, builds the index and header, then writes.
bool PackFolder(const PackOptions& options, PackReport& report) {
    const auto started = std::chrono::steady_clock::now();
    report = {};
    std::vector<uint8_t> stub;
    if (!ReadWhole(options.stub, stub) || stub.empty()) {
        report.error = Utf8(options.stub) + ": the stub cannot be read";
        return false;
    }
    const uint64_t sectionsEnd = PeSectionsEnd(stub.data(), stub.size());
    if (sectionsEnd == 0 || sectionsEnd > stub.size()) {
        report.error = Utf8(options.stub) + ": the stub is not a Windows program";
        return false;
    }
    // The stub finds the archive at the first 8-byte boundary after its sections, so any bytes in
    // between would send it to the wrong place.
    if (stub.size() > sectionsEnd) {
        // A signed or otherwise extended stub: the archive must follow its sections directly.
        report.error =
            Utf8(options.stub) + ": the stub has data after its sections (sign the packed file, not the stub)";
        return false;
    }

    std::vector<SourceFile> files;
    if (!ListFiles(options.staging, files, report.error) || !FindCopies(files, report.error)) return false;
    const auto split = SplitIntoStreams(files, options.streams);

    uint64_t largest = 0;
    for (const auto& order : split) {
        uint64_t bytes = 0;
        for (size_t i : order) bytes += files[i].size;
        largest = std::max(largest, bytes);
    }
    // E.g. a largest stream of 10 KiB gets a 64 KiB dictionary, and one of 200 MiB gets 64 MiB.
    const auto dictionary = static_cast<uint32_t>(std::clamp<uint64_t>(largest, kMinDictionary, kMaxDictionary));

    std::vector<EncodedStream> encoded(split.size());
    std::atomic<size_t> nextStream{0};
    // hardware_concurrency may return 0; the max keeps at least one worker.
    const unsigned workers =
        std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(), static_cast<unsigned>(split.size())));
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w)
        threads.emplace_back([&] {
            // Each worker takes the next stream number from the atomic counter, so each stream is
            // encoded once. A worker writes only its own encoded[s], and the joins make every
            // result visible before it is read.
            for (size_t s; (s = nextStream++) < split.size();) EncodeStream(files, split[s], dictionary, encoded[s]);
        });
    for (auto& t : threads) t.join();

    ArchiveIndex index;
    ArchiveHeader header;
    std::vector<size_t> entryOf(files.size(), SIZE_MAX);
    for (size_t s = 0; s < encoded.size(); ++s) {
        if (!encoded[s].error.empty()) {
            report.error = encoded[s].error;
            return false;
        }
        // Streams are placed back to back in split order, the layout DecodeIndex requires.
        encoded[s].stream.dataOffset = header.dataBytes;
        header.dataBytes += encoded[s].stream.packedBytes;
        header.unpackedBytes += encoded[s].stream.unpackedBytes;
        index.streams.push_back(encoded[s].stream);
        uint64_t offset = 0;
        for (size_t k = 0; k < split[s].size(); ++k) {
            const SourceFile& f = files[split[s][k]];
            // entryOf maps a file's position to its entry number, so copies can name it.
            entryOf[split[s][k]] = index.entries.size();
            index.entries.push_back({static_cast<uint32_t>(s), offset, f.size, f.fileTime, encoded[s].crcs[k], f.name});
            offset += f.size;
        }
    }
    // Copies go after all stored entries, with the stored file's entry number as offset and its
    // content CRC, as DecodeIndex checks.
    for (const SourceFile& f : files) {
        if (f.copyOf == SIZE_MAX) continue;
        const ArchiveEntry& original = index.entries[entryOf[f.copyOf]];
        index.entries.push_back({kCopyOfEntry, entryOf[f.copyOf], f.size, f.fileTime, original.crc, f.name});
    }
    // Encoded before the header, whose index size and CRC fields come from these bytes.
    const std::vector<uint8_t> indexBytes = EncodeIndex(index);
    header.entryCount = static_cast<uint32_t>(index.entries.size());
    header.streamCount = static_cast<uint32_t>(index.streams.size());
    header.indexBytes = indexBytes.size();
    header.indexCrc = Crc32(indexBytes.data(), indexBytes.size());
    const std::vector<uint8_t> headerBytes = EncodeHeader(header);

    // Written aside and renamed: a failure leaves no half file under the output's name.
    const fs::path partial = fs::path(options.output).concat(".partial");
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        const std::vector<char> zeros(kArchiveAlignment, 0);
        out.write(reinterpret_cast<const char*>(stub.data()), static_cast<std::streamsize>(stub.size()));
        // The stub ends at sectionsEnd, so this pads to ArchiveOffsetAfter(sectionsEnd), where
        // LocateArchive looks; e.g. a 1,029-byte stub gets 3 zeros, and the header starts at
        // 1,032.
        out.write(zeros.data(), static_cast<std::streamsize>(ArchiveOffsetAfter(stub.size()) - stub.size()));
        out.write(reinterpret_cast<const char*>(headerBytes.data()), static_cast<std::streamsize>(headerBytes.size()));
        out.write(reinterpret_cast<const char*>(indexBytes.data()), static_cast<std::streamsize>(indexBytes.size()));
        for (const auto& e : encoded)
            out.write(reinterpret_cast<const char*>(e.packed.data()), static_cast<std::streamsize>(e.packed.size()));
        // A signature appended later starts on an 8-byte boundary.
        out.write(zeros.data(),
                  static_cast<std::streamsize>(ArchiveOffsetAfter(header.TotalBytes()) - header.TotalBytes()));
        out.close();
        std::error_code code;
        // The stream's state after close reflects any failed write or close, so one check covers
        // them all.
        if (!out) {
            fs::remove(partial, code);
            report.error = Utf8(options.output) + ": cannot be written";
            return false;
        }
        fs::rename(partial, options.output, code);
        if (code) {
            fs::remove(partial, code);
            report.error = Utf8(options.output) + ": cannot be written";
            return false;
        }
    }
    report.files = files.size();
    report.unpackedBytes = header.unpackedBytes;
    // Stub plus padding, then the archive plus its closing padding, matching what was written.
    report.outputBytes = ArchiveOffsetAfter(stub.size()) + ArchiveOffsetAfter(header.TotalBytes());
    report.streams = header.streamCount;
    report.dictionaryBytes = dictionary;
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return true;
}
