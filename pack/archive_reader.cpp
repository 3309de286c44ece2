/*
 * Finds the archive after a stub's sections, checks all of it, and decodes one stream at a time
 * into an EntrySink. LocateArchive fills a LocatedArchive whose data pointer points into the
 * caller's file bytes, so those bytes must outlive it. DecodeStream needs a located archive and a
 * stream number below its stream count.
 */
#include "pack/archive_reader.h"

#include <LzmaDec.h>

#include <new>
#include <vector>

namespace {

// Non-throwing, so a failed allocation reaches the decoder as a null pointer and comes back as
// SZ_ERROR_MEM rather than as an exception.
void* Allocate(void*, size_t size) { return size == 0 ? nullptr : ::operator new(size, std::nothrow); }
void Free(void*, void* address) { ::operator delete(address); }
ISzAlloc g_allocator = {Allocate, Free};

constexpr size_t kOutputChunk = 256 * 1024;

}  // namespace

ArchiveProblem LocateArchive(const uint8_t* file, size_t size, LocatedArchive& archive) {
    const uint64_t sectionsEnd = PeSectionsEnd(file, size);
    if (sectionsEnd == 0) return ArchiveProblem::NotFound;
    const uint64_t start = ArchiveOffsetAfter(sectionsEnd);
    // start equal to size means nothing was appended to the image; start beyond it means the
    // section table claims more than the file holds.
    if (start >= size) return start == size ? ArchiveProblem::NotFound : ArchiveProblem::Truncated;
    const uint8_t* at = file + start;
    const size_t left = size - static_cast<size_t>(start);
    if (left < kArchiveHeaderBytes) return ArchiveProblem::Truncated;
    if (!DecodeHeader(at, left, archive.header)) return ArchiveProblem::Damaged;
    // Checked before the index is read, so the index and every stream lie inside the file.
    if (archive.header.TotalBytes() > left) return ArchiveProblem::Truncated;
    const uint8_t* index = at + kArchiveHeaderBytes;
    if (!DecodeIndex(index, static_cast<size_t>(archive.header.indexBytes), archive.header, archive.index))
        return ArchiveProblem::Damaged;
    archive.data = index + archive.header.indexBytes;
    // Every stream's packed CRC is checked here, before any decoding, so nothing is written from
    // an archive damaged anywhere.
    for (const auto& s : archive.index.streams)
        if (Crc32(archive.data + s.dataOffset, static_cast<size_t>(s.packedBytes)) != s.packedCrc)
            return ArchiveProblem::Damaged;
    return ArchiveProblem::None;
}

DecodeResult DecodeStream(const LocatedArchive& archive, size_t stream, EntrySink& sink) {
    const ArchiveStream& s = archive.index.streams[stream];
    CLzmaDec decoder;
    LzmaDec_Construct(&decoder);
    const SRes allocated = LzmaDec_Allocate(&decoder, s.properties, kLzmaPropertyBytes, &g_allocator);
    if (allocated == SZ_ERROR_MEM) return DecodeResult::OutOfMemory;
    if (allocated != SZ_OK) return DecodeResult::Damaged;
    LzmaDec_Init(&decoder);
    // Frees the decoder on every return below.
    struct Release {
        CLzmaDec* d;
        ~Release() { LzmaDec_Free(d, &g_allocator); }
    } release{&decoder};

    std::vector<uint8_t> out(kOutputChunk);
    const uint8_t* in = archive.data + s.dataOffset;
    size_t inLeft = static_cast<size_t>(s.packedBytes);
    // Entries are ordered by stream, so a linear scan finds this stream's first entry and the rest
    // follow it.
    auto entry = archive.index.entries.begin();
    while (entry != archive.index.entries.end() && entry->stream != stream) ++entry;

    for (; entry != archive.index.entries.end() && entry->stream == stream; ++entry) {
        if (!sink.Begin(*entry)) return DecodeResult::Stopped;
        uint64_t left = entry->size;
        uint32_t crc = 0;
        while (left > 0) {
            // Never asks for more than the entry still needs, so decoding stops exactly at the
            // entry's end; e.g. 300 KiB left gives chunks of 256 and 44 KiB.
            SizeT outSize = static_cast<SizeT>(left < out.size() ? left : out.size());
            SizeT inSize = inLeft;
            ELzmaStatus status;
            // The stream carries no end mark: each entry asks for exactly its own bytes.
            const SRes result =
                LzmaDec_DecodeToBuf(&decoder, out.data(), &outSize, in, &inSize, LZMA_FINISH_ANY, &status);
            in += inSize;
            inLeft -= inSize;
            // If neither output nor input moved, the decoder can make no progress.
            if (result != SZ_OK || (outSize == 0 && inSize == 0)) return DecodeResult::Damaged;
            crc = Crc32(out.data(), outSize, crc);
            left -= outSize;
            if (outSize > 0 && !sink.Write(out.data(), outSize)) return DecodeResult::Stopped;
        }
        // The sink learns of a mismatch before the damage is reported, so it can discard what it
        // wrote.
        if (!sink.End(*entry, crc == entry->crc)) return DecodeResult::Stopped;
        if (crc != entry->crc) return DecodeResult::Damaged;
    }
    return DecodeResult::Done;
}
