// The shared reading of image files: size limits, bounded reads, packfiles in memory.
#include "decoders/image_file.h"

#include "decoders/image_load.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// The state of one read-only packfile over the caller's bytes: position stays within 0..size.
// Closing the packfile deletes this record but not the bytes.
struct MemoryFile {
    const uint8_t* data;
    long size;
    long position;
};

int memoryClose(void* userdata)
{
    delete static_cast<MemoryFile*>(userdata);
    return 0;
}

int memoryGetc(void* userdata)
{
    auto* m = static_cast<MemoryFile*>(userdata);
    return m->position < m->size ? m->data[m->position++] : EOF;
}

// Steps back one byte without checking that c matches the byte there, since the data never
// changes. It refuses at the start of the data and for EOF.
int memoryUngetc(int c, void* userdata)
{
    auto* m = static_cast<MemoryFile*>(userdata);
    if (c == EOF || m->position == 0)
        return EOF;
    m->position--;
    return c;
}

// Copies what is asked, clamped to what is left, and never below 0. For example, with size 10,
// position 8 and n 5, it copies 2 bytes and position becomes 10.
long memoryRead(void* destination, long n, void* userdata)
{
    auto* m = static_cast<MemoryFile*>(userdata);
    const long count = std::max(0L, std::min(n, m->size - m->position));
    std::memcpy(destination, m->data + m->position, size_t(count));
    m->position += count;
    return count;
}

// Writing always fails, so the packfile stays read-only.
int memoryPutc(int, void*)
{
    return EOF;
}

long memoryWrite(const void*, long, void*)
{
    return 0;
}

// Seeks forward only, stopping at the end. For example, with size 10, position 8 and offset 5,
// position becomes 10 and the call still returns 0.
int memorySeek(void* userdata, int offset)
{
    auto* m = static_cast<MemoryFile*>(userdata);
    if (offset < 0)
        return -1;
    m->position += std::min(long(offset), m->size - m->position);
    return 0;
}

int memoryEof(void* userdata)
{
    auto* m = static_cast<MemoryFile*>(userdata);
    return m->position >= m->size;
}

int memoryError(void*)
{
    return 0;
}

// The entries must follow PACKFILE_VTABLE's field order: close, getc, ungetc, read, putc, write,
// seek, eof, error.
const PACKFILE_VTABLE memoryVtable = {memoryClose, memoryGetc, memoryUngetc, memoryRead, memoryPutc,
                                      memoryWrite, memorySeek, memoryEof,    memoryError};

}  // namespace

// The short-circuit order keeps the products in range. Each side is at most 2^30 before width *
// height is formed (at most 2^60), and that product is at most 2^30 before bytesPerPixel
// multiplies it.
bool pictureSizeAllowed(int64_t width, int64_t height, int64_t bytesPerPixel)
{
    return width > 0 && height > 0 && width <= maxDecodedPixels && height <= maxDecodedPixels &&
           width * height <= maxDecodedPixels && width * height * bytesPerPixel <= maxDecodeBytes;
}

namespace {

// Rounds up to whole MiB, so 1 byte gives 1 and 2^20 + 1 bytes give 2.
long long mebibytes(int64_t bytes)
{
    return static_cast<long long>((bytes + (int64_t(1) << 20) - 1) >> 20);
}

}  // namespace

bool checkPictureSize(const char* subject, int64_t width, int64_t height, int64_t bytesPerPixel)
{
    if (pictureSizeAllowed(width, height, bytesPerPixel))
        return true;
    // The conditions are tested again in pictureSizeAllowed's order, so the message names the
    // first check that failed.
    if (width <= 0 || height <= 0)
        refuseLoad("%s width or height below 1", subject);
    else if (width > maxDecodedPixels || height > maxDecodedPixels || width * height > maxDecodedPixels)
        refuseLoad("%s width x height too large", subject);
    else
        refuseLoad("%s width x height needs %lld MiB held whole, more than %lld MiB", subject,
                   mebibytes(width * height * bytesPerPixel), mebibytes(maxDecodeBytes));
    return false;
}

bool checkBufferBytes(const char* subject, const char* what, int64_t bytes)
{
    if (bytes <= maxDecodeBytes)
        return true;
    refuseLoad("%s %s need %lld MiB, more than %lld MiB", subject, what, mebibytes(bytes), mebibytes(maxDecodeBytes));
    return false;
}

bool readImageFile(const char* path, std::vector<uint8_t>& bytes)
{
    PACKFILE* file = pack_fopen(path, "r");
    if (!file) {
        refuseLoad("cannot open the file");
        return false;
    }
    bool ok = true;
    try {
        bytes.clear();
        // The whole file in one block where its size is known, one byte over
        // so that the read which finds the end stays inside it: growing by
        // doubling would hold up to twice the file beside it.
        const int64_t size = file_size_ex(path);
        // A size of 0 or below, when unknown, or one over the limit reserves nothing, and the loop
        // grows the vector by chunks.
        if (size > 0 && size <= maxImageFileBytes)
            bytes.reserve(size_t(size) + 1);
        constexpr size_t chunk = 1 << 16;
        for (;;) {
            const size_t start = bytes.size();
            // The check runs before every read, so at most one chunk beyond the limit is ever
            // held.
            if (int64_t(start) > maxImageFileBytes) {
                refuseLoad("file larger than %lld bytes", static_cast<long long>(maxImageFileBytes));
                ok = false;
                break;
            }
            // Within the block while it has room; a file that grew since its
            // size was taken goes on growing it.
            const size_t room = bytes.capacity() - start;
            const size_t asked = room > 0 ? std::min(room, chunk) : chunk;
            bytes.resize(start + asked);
            // A negative count from pack_fread counts as nothing read.
            const long got = std::max(0L, pack_fread(bytes.data() + start, long(asked), file));
            bytes.resize(start + size_t(got));
            // A short read ends the loop whether at the end or on an error; pack_ferror below
            // tells the two apart.
            if (size_t(got) < asked)
                break;
        }
        if (ok && pack_ferror(file)) {
            refuseLoad("cannot read the file");
            ok = false;
        } else if (ok && bytes.empty()) {
            refuseLoad("empty file");
            ok = false;
        }
    } catch (const std::bad_alloc&) {
        refuseLoad("out of memory");
        ok = false;
    }
    pack_fclose(file);
    return ok;
}

BITMAP* loadFromMemory(const std::vector<uint8_t>& bytes, RGB* palette, BITMAP* (*loader)(PACKFILE*, RGB*))
{
    // The record points into bytes, which must outlive the packfile; it is closed before this
    // function returns.
    auto* memory = new (std::nothrow) MemoryFile{bytes.data(), long(bytes.size()), 0};
    if (!memory) {
        refuseLoad("out of memory");
        return nullptr;
    }
    PACKFILE* file = pack_fopen_vtable(&memoryVtable, memory);  // closing it frees memory
    // The packfile was not made, so nothing else will free memory.
    if (!file) {
        delete memory;
        refuseLoad("out of memory");
        return nullptr;
    }
    // A refusal by the loader itself is left for the caller to name.
    BITMAP* picture = loader(file, palette);
    pack_fclose(file);
    return picture;
}
