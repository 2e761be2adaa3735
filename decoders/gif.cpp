// The GIF decoder: blocks, LZW data and the images drawn onto one picture.
#include "decoders/gif.h"

#include "decoders/image_file.h"
#include "decoders/image_load.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr int extensionIntroducer = 0x21;
constexpr int imageSeparator = 0x2C;
constexpr int trailer = 0x3B;
constexpr int graphicControlLabel = 0xF9;
constexpr int applicationLabel = 0xFF;

// Codes are at most 12 bits wide, so every code indexes this table; the width never grows past
// lzwMaxCodeWidth.
constexpr int lzwTableSize = 4096;
constexpr int lzwMaxCodeWidth = 12;
// A sound stream's strings stay far below this; stale entries of a hostile one
// could otherwise chain ever longer strings across clear codes.
constexpr int lzwMaxLength = lzwTableSize - 1;

// A transparentIndex of -1 means no transparent colour: it never equals an index byte, so every
// pixel is drawn. readImage resets pending to this after each image, so a graphic control block
// applies only to the image that follows it.
GifFrame pendingFrame()
{
    GifFrame frame{};
    frame.transparentIndex = -1;
    return frame;
}

// Reads a colour table of count entries; false, refusing the load with
// endReason, at the end of the file.
bool readColourTable(PACKFILE* file, GifPalette& palette, int count, const char* endReason)
{
    // Callers pass 2 << (flags & 7) entries, at most 2 << 7 = 256, which is what this buffer
    // holds. For example, flags & 7 = 3 gives 16 entries, or 48 bytes.
    unsigned char bytes[256 * 3];
    if (pack_fread(bytes, count * 3, file) != count * 3) {
        refuseLoad("%s", endReason);
        return false;
    }
    // The reset leaves entries past count at zero, so they render black. A colourCount of 0
    // elsewhere means the image or file has no table.
    palette = GifPalette{};
    palette.colourCount = count;
    for (int i = 0; i < count; i++) {
        palette.colours[i].r = bytes[i * 3];
        palette.colours[i].g = bytes[i * 3 + 1];
        palette.colours[i].b = bytes[i * 3 + 2];
    }
    return true;
}

constexpr const char* extensionEnds = "GIF: file ends inside an extension";

// Skips the sub-blocks of an extension, the first size byte already read.
bool skipSubBlocks(PACKFILE* file, int size)
{
    // Each size byte is followed by that many data bytes, and a zero size ends the chain. A seek
    // past the end shows up as EOF on the next size byte.
    while (size != 0) {
        if (size == EOF) {
            refuseLoad("%s", extensionEnds);
            return false;
        }
        pack_fseek(file, size);
        size = pack_getc(file);
    }
    return true;
}

// An extension block, its introducer already read. Only a malformed graphic
// control block or the end of the file fails it.
bool readExtension(PACKFILE* file, GifAnimation& animation, GifFrame& pending)
{
    const int label = pack_getc(file);
    int size = pack_getc(file);
    if (label == EOF || size == EOF) {
        refuseLoad("%s", extensionEnds);
        return false;
    }
    if (label == graphicControlLabel) {
        if (size != 4) {
            refuseLoad("GIF: graphic control block of %d bytes, not 4", size);
            return false;
        }
        // The packed byte carries the disposal method in bits 2 to 4 and the transparency flag in
        // bit 0. For example, 0x09 gives disposal 2 with a transparent colour.
        const int packed = pack_getc(file);
        const int delay = pack_igetw(file);
        const int transparent = pack_getc(file);
        if (packed == EOF || delay == EOF || transparent == EOF) {
            refuseLoad("%s", extensionEnds);
            return false;
        }
        pending.disposal = (packed >> 2) & 7;
        pending.delay = delay;
        pending.transparentIndex = (packed & 1) ? transparent : -1;
        // The byte after the four data bytes is the next size byte, normally the terminating zero,
        // which skipSubBlocks then checks.
        size = pack_getc(file);
    } else if (label == applicationLabel && size == 11) {
        char identifier[11];
        if (pack_fread(identifier, 11, file) != 11) {
            refuseLoad("%s", extensionEnds);
            return false;
        }
        size = pack_getc(file);
        // Only a 3-byte sub-block with id 1 sets a loop count; any other id leaves the count at 0.
        if (std::memcmp(identifier, "NETSCAPE2.0", 11) == 0 && size == 3) {
            const int id = pack_getc(file);
            const int count = pack_igetw(file);
            if (id == EOF || count == EOF) {
                refuseLoad("%s", extensionEnds);
                return false;
            }
            animation.loopCount = id == 1 ? count : 0;
            size = pack_getc(file);
        }
    }
    // Extensions of any other label, and the remaining sub-blocks of the ones read above, are
    // skipped whole.
    return skipSubBlocks(file, size);
}

// Puts the rows of an interlaced image, decoded in pass order, in picture order.
bool deinterlace(BITMAP* indices)
{
    BITMAP* ordered = create_bitmap_ex(8, indices->w, indices->h);
    if (!ordered) {
        refuseLoad("out of memory");
        return false;
    }
    // The four passes cover rows 0, 8, 16…; then 4, 12…; then 2, 6…; then 1, 3, 5…, so each row is
    // visited once and decodedRow ends at h. For a height of 5: row 0, then 4, then 2, then 1 and
    // 3.
    static const int passStart[4] = {0, 4, 2, 1};
    static const int passStep[4] = {8, 8, 4, 2};
    int decodedRow = 0;
    for (int pass = 0; pass < 4; pass++)
        for (int y = passStart[pass]; y < indices->h; y += passStep[pass])
            std::memcpy(ordered->line[y], indices->line[decodedRow++], indices->w);
    // The result is copied back instead of swapping bitmaps, so the caller's pointer to indices
    // stays valid.
    blit(ordered, indices, 0, 0, 0, 0, indices->w, indices->h);
    destroy_bitmap(ordered);
    return true;
}

constexpr const char* descriptorEnds = "GIF: file ends inside an image descriptor";

// An image descriptor and its data, the separator already read. On success the
// image is appended to the animation; on failure nothing is left allocated.
bool readImage(PACKFILE* file, GifAnimation& animation, GifFrame& pending, int64_t& indexPixels)
{
    // pack_igetw gives 0 to 65535 or EOF, so offsets and sizes are never negative.
    const int left = pack_igetw(file);
    const int top = pack_igetw(file);
    const int width = pack_igetw(file);
    const int height = pack_igetw(file);
    if (left == EOF || top == EOF || width == EOF || height == EOF) {
        refuseLoad("%s", descriptorEnds);
        return false;
    }
    if (!checkPictureSize("GIF: image", width, height, 1))
        return false;
    if (animation.imageCount >= gifMaxImages) {
        refuseLoad("GIF: more than %d images", int(gifMaxImages));
        return false;
    }
    // This is a running total over all images in the file, so many small images still count
    // against gifMaxIndexPixels.
    indexPixels += int64_t(width) * height;
    if (indexPixels > gifMaxIndexPixels) {
        refuseLoad("GIF: images larger than %lld pixels together", static_cast<long long>(gifMaxIndexPixels));
        return false;
    }

    pending.left = left;
    pending.top = top;
    pending.indices = create_bitmap_ex(8, width, height);
    if (!pending.indices) {
        refuseLoad("out of memory");
        return false;
    }
    // Pixels the data does not reach show what lies under the image when it
    // has a transparent colour, else colour 0.
    clear_to_color(pending.indices, pending.transparentIndex >= 0 ? pending.transparentIndex : 0);

    bool ok = false;
    // Bit 7 of the flags marks a local colour table of 2 << (flags & 7) entries, and bit 6 marks
    // interlaced rows. The short-circuit order follows the file: the table, then the LZW data,
    // then reordering of the decoded rows.
    const int flags = pack_getc(file);
    if (flags == EOF)
        refuseLoad("%s", descriptorEnds);
    if (flags != EOF &&
        (!(flags & 0x80) ||
         readColourTable(file, pending.palette, 2 << (flags & 7), "GIF: file ends inside a local colour table")) &&
        decodeLzw(file, pending.indices) == 0 && (!(flags & 0x40) || deinterlace(pending.indices))) {
        try {
            // The frame takes ownership of indices. If push_back throws, ok stays false and the
            // bitmap is destroyed below, so nothing leaks.
            animation.frames.push_back(pending);
            animation.imageCount++;
            ok = true;
        } catch (const std::bad_alloc&) {
            refuseLoad("out of memory");
        }
    }
    if (!ok)
        destroy_bitmap(pending.indices);
    pending = pendingFrame();
    return ok;
}

// Everything after the signature. True when the file ends properly: at the
// trailer, or at the end of the file between blocks.
bool readBlocks(PACKFILE* file, GifAnimation& animation)
{
    const int width = pack_igetw(file);
    const int height = pack_igetw(file);
    const int flags = pack_getc(file);
    const int background = pack_getc(file);
    const int aspect = pack_getc(file);
    if (width == EOF || height == EOF || flags == EOF || background == EOF || aspect == EOF) {
        refuseLoad("GIF: file ends inside the screen descriptor");
        return false;
    }
    // The screen size is checked before any table or image is read.
    if (!checkPictureSize("GIF: screen", width, height, 8))
        return false;
    animation.width = width;
    animation.height = height;
    animation.backgroundIndex = background;
    if ((flags & 0x80) &&
        !readColourTable(file, animation.palette, 2 << (flags & 7), "GIF: file ends inside the global colour table"))
        return false;

    // pending carries graphic control values from an extension to the next image descriptor.
    GifFrame pending = pendingFrame();
    int64_t indexPixels = 0;
    for (;;) {
        const int introducer = pack_getc(file);
        // Reaching the end of the file between blocks counts as a proper end, so a file cut off
        // after its last complete image still loads.
        if (introducer == EOF || introducer == trailer)
            return true;
        if (introducer == extensionIntroducer) {
            if (!readExtension(file, animation, pending))
                return false;
        } else if (introducer == imageSeparator) {
            if (!readImage(file, animation, pending, indexPixels))
                return false;
        }
        // Any other byte, such as what follows an image's end code, is passed over.
    }
}

bool readSignature(PACKFILE* file)
{
    char signature[6];
    const long got = pack_fread(signature, 6, file);
    // A read error is told apart from a short read. Zero bytes means an empty file, and anything
    // else must be GIF87a or GIF89a.
    if (pack_ferror(file)) {
        refuseLoad("cannot read the file");
        return false;
    }
    if (got <= 0) {
        refuseLoad("empty file");
        return false;
    }
    if (got != 6 || std::memcmp(signature, "GIF8", 4) != 0 || (signature[4] != '7' && signature[4] != '9') ||
        signature[5] != 'a') {
        refuseLoad("GIF: not a GIF file");
        return false;
    }
    return true;
}

// The bit stream of an image's data sub-blocks, least significant bit first.
struct LzwInput {
    // Whole bytes are appended above the unused bits. The count stays below width + 8, at most 19,
    // which fits in 32 bits.
    PACKFILE* file;
    int blockLeft;   // bytes left in the current sub-block
    uint32_t bits;   // bits read but not yet used
    int bitCount;
};

constexpr const char* imageDataEnds = "GIF: file ends inside image data";

// Reads a code of width bits; false, refusing the load, at a zero-length
// sub-block or the end of the file.
bool readCode(LzwInput& in, int width, int& code)
{
    // Bytes are added low bits first. For example, with width 3 and bits 0b10110 (count 5), the
    // code is 0b110 = 6, leaving bits 0b10 with a count of 2.
    while (in.bitCount < width) {
        if (in.blockLeft == 0) {
            const int length = pack_getc(in.file);
            if (length == EOF) {
                refuseLoad("%s", imageDataEnds);
                return false;
            }
            // A zero-length sub-block ends an image's data, so meeting one before the end code is
            // refused.
            if (length == 0) {
                refuseLoad("GIF: image data ends before its end code");
                return false;
            }
            in.blockLeft = length;
        }
        const int byte = pack_getc(in.file);
        if (byte == EOF) {
            refuseLoad("%s", imageDataEnds);
            return false;
        }
        in.blockLeft--;
        in.bits |= uint32_t(byte) << in.bitCount;
        in.bitCount += 8;
    }
    code = int(in.bits & ((1u << width) - 1));
    in.bits >>= width;
    in.bitCount -= width;
    return true;
}

// Each entry is the string of its prefix code plus one pixel. Root codes have a length of 0, and
// every length is capped at lzwMaxLength so the string fits decodeLzw's text buffer.
struct LzwEntry {
    uint16_t prefix;
    uint16_t length;  // string length less one
    uint8_t pixel;
};

// Writes count pixels at linear position pos of indices, a row at a time;
// what lies beyond the bitmap is dropped.
void writeRun(BITMAP* indices, int64_t pos, const uint8_t* pixels, int count)
{
    // count is clamped to the pixels left. When pos is already at or past the end, the clamp makes
    // count at most 0 and nothing is written.
    const int64_t pixelCount = int64_t(indices->w) * indices->h;
    count = int(std::min<int64_t>(count, pixelCount - pos));
    while (count > 0) {
        const int row = int(pos / indices->w);
        const int column = int(pos % indices->w);
        const int span = std::min(count, indices->w - column);
        std::memcpy(indices->line[row] + column, pixels, span);
        pixels += span;
        pos += span;
        count -= span;
    }
}

int frameColour(const RGB& colour)
{
    // makecol converts for the current colour depth; loadGif selects the palette before rendering,
    // which the 8-bit case relies on.
    return makecol(colour.r, colour.g, colour.b);
}

// Copies the visible part of an image's indices as colours, skipping the
// transparent index; Pixel is the target's pixel type.
template <typename Pixel>
void drawIndices(BITMAP* target, BITMAP* indices, int sourceX, int sourceY, int x0, int y0, int width, int height,
                 const int* colours, int transparent)
{
    // colours has 256 entries, so any index byte is in range. The Pixel width matches the target's
    // colour depth.
    for (int r = 0; r < height; r++) {
        const uint8_t* source = indices->line[sourceY + r] + sourceX;
        Pixel* row = reinterpret_cast<Pixel*>(target->line[y0 + r]) + x0;
        for (int c = 0; c < width; c++)
            if (source[c] != transparent)
                row[c] = Pixel(colours[source[c]]);
    }
}

// 24-bit rows have no 3-byte integer type, so each colour is stored byte by byte, low byte first.
void drawIndices24(BITMAP* target, BITMAP* indices, int sourceX, int sourceY, int x0, int y0, int width,
                   int height, const int* colours, int transparent)
{
    for (int r = 0; r < height; r++) {
        const uint8_t* source = indices->line[sourceY + r] + sourceX;
        uint8_t* row = target->line[y0 + r] + x0 * 3;
        for (int c = 0; c < width; c++) {
            if (source[c] == transparent)
                continue;
            const int colour = colours[source[c]];
            row[c * 3] = uint8_t(colour);
            row[c * 3 + 1] = uint8_t(colour >> 8);
            row[c * 3 + 2] = uint8_t(colour >> 16);
        }
    }
}

// A rectangle with exclusive right and bottom edges.
struct Area {
    int x0, y0, x1, y1;
    // An area is empty when either span is zero or negative, which is what intersect yields when
    // two rectangles do not overlap.
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

Area intersect(Area a, Area b)
{
    return Area{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// The part of an image at (x, y) that may be drawn: inside the logical screen
// and the target's clip rectangle.
Area visibleArea(const Area& drawable, const GifFrame& frame, int x, int y)
{
    // The frame's offsets are relative to (x, y), where the whole logical screen is drawn.
    return intersect(drawable, Area{x + frame.left, y + frame.top, x + frame.left + frame.indices->w,
                                    y + frame.top + frame.indices->h});
}

void fillArea(BITMAP* target, const Area& area, int colour)
{
    // rectfill takes inclusive corners, hence the minus one on the exclusive edges.
    if (!area.empty())
        rectfill(target, area.x0, area.y0, area.x1 - 1, area.y1 - 1, colour);
}

}  // namespace

// Returns 0 at the end code and -1 after refusing the load. Pixels beyond the bitmap are dropped,
// but the codes are still read to the end code.
int decodeLzw(PACKFILE* file, BITMAP* indices)
{
    const int minimumSize = pack_getc(file);
    if (minimumSize == EOF) {
        refuseLoad("%s", imageDataEnds);
        return -1;
    }
    // Above 11 the first codes would not fit the 4096-entry table.
    if (minimumSize > lzwMaxCodeWidth - 1) {
        // With a minimum size of 11, clear is 2048, end is 2049 and the first new entry is 2050,
        // with 12-bit codes; a size of 12 would put clear itself at 4096, outside the table.
        refuseLoad("GIF: LZW minimum code size %d, above 11", minimumSize);
        return -1;
    }
    // For example, a minimum size of 2 gives clear 4, end 5, first new code 6, and 3-bit codes.
    const int clear = 1 << minimumSize;
    const int end = clear + 1;
    int next = clear + 2;
    int width = minimumSize + 1;

    LzwEntry table[lzwTableSize] = {};
    // Codes below clear are the single-pixel roots and decode to themselves.
    for (int i = 0; i < next; i++)
        table[i].pixel = uint8_t(i);

    const int64_t pixelCount = int64_t(indices->w) * indices->h;
    int64_t pos = 0;
    // Lengths are capped at lzwMaxLength, so a string of up to length + 1 = 4096 pixels fits here.
    uint8_t text[lzwMaxLength + 1];
    LzwInput in{file, 0, 0, 0};

    // The first code only seeds prev and writes no pixels.
    int prev = 0;
    if (!readCode(in, width, prev))
        return -1;
    for (;;) {
        int code = 0;
        if (!readCode(in, width, code))
            return -1;
        if (code == clear) {
            // A clear code drops every added entry and the wider code width. Setting prev to clear
            // stops the next code from adding an entry.
            next = clear + 2;
            width = minimumSize + 1;
            prev = clear;
            continue;
        }
        if (code == end)
            return 0;

        // A code not yet in the table is decoded as prev's string, and below that same string gets
        // its own first pixel appended.
        const int c = code < next ? code : prev;
        const int length = table[c].length;
        uint8_t first = 0;
        // Once the bitmap is full only the codes still matter: every pixel is dropped.
        if (pos < pixelCount) {
            int entry = c;
            // The string is rebuilt backwards along the prefix chain, so entry ends at the root,
            // whose pixel is the first. For example, for "ab", text[1] = b, text[0] = a and first
            // = a.
            for (int k = length; k >= 0; k--) {
                text[k] = table[entry].pixel;
                if (k > 0)
                    entry = table[entry].prefix;
            }
            first = table[entry].pixel;
            writeRun(indices, pos, text, length + 1);
        }
        // pos advances even when the pixels are dropped, so the count stays tied to the codes.
        pos += length + 1;
        if (code >= next) {
            if (pos < pixelCount)
                writeRun(indices, pos, &first, 1);
            pos++;
        }

        // The new entry is prev's string plus the current string's first pixel. At 4096 entries
        // nothing more is added, and the codes stay 12 bits wide until a clear.
        if (prev != clear && next < lzwTableSize) {
            table[next].prefix = uint16_t(prev);
            table[next].pixel = first;
            table[next].length = uint16_t(std::min(table[prev].length + 1, lzwMaxLength));
            next++;
        }
        // The width grows once the next free code no longer fits. With 3-bit codes, that happens
        // when next reaches 8, and later codes are read with 4 bits.
        if (next == (1 << width) && width < lzwMaxCodeWidth)
            width++;
        prev = code;
    }
}

GifAnimation* readGifAnimation(const char* path)
{
    PACKFILE* file = pack_fopen(path, "r");
    if (!file) {
        refuseLoad("cannot open the file");
        return nullptr;
    }
    // Each failure path passes through destroyGifAnimation, which accepts null, so a failed
    // allocation needs no separate cleanup.
    GifAnimation* animation = new (std::nothrow) GifAnimation{};
    if (!animation)
        refuseLoad("out of memory");
    const bool ok = animation && readSignature(file) && readBlocks(file, *animation);
    pack_fclose(file);
    if (!ok) {
        destroyGifAnimation(animation);
        return nullptr;
    }
    return animation;
}

void renderGifFrame(GifAnimation* animation, BITMAP* target, int index, int x, int y)
{
    // Frames are meant to be drawn in order: each call undoes the previous frame's disposal and
    // may replace savedArea, which is state shared between calls.
    if (index < 0 || index >= animation->imageCount)
        return;
    const GifFrame& frame = animation->frames[index];
    const int mask = bitmap_mask_color(target);
    int clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;
    get_clip_rect(target, &clipX0, &clipY0, &clipX1, &clipY1);
    // The clip rectangle is inclusive, so one is added to match Area's exclusive edges.
    const Area drawable = intersect(Area{clipX0, clipY0, clipX1 + 1, clipY1 + 1},
                                    Area{x, y, x + animation->width, y + animation->height});

    if (index == 0) {
        // Frame 0 starts from a screen filled with the target's mask colour, so pixels no image
        // covers stay transparent.
        fillArea(target, drawable, mask);
    } else {
        const GifFrame& previous = animation->frames[index - 1];
        const Area area = visibleArea(drawable, previous, x, y);
        // Disposal 2 fills the previous image's area with the mask colour. Disposal 3 puts back
        // what lay under it and frees the saved copy.
        if (previous.disposal == 2) {
            fillArea(target, area, mask);
        } else if (previous.disposal == 3 && animation->savedArea) {
            if (!area.empty())
                blit(animation->savedArea, target, 0, 0, area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0);
            destroy_bitmap(animation->savedArea);
            animation->savedArea = nullptr;
        }
    }

    const Area area = visibleArea(drawable, frame, x, y);
    // The area under this image is saved before drawing, so the next frame can restore it when
    // this frame's disposal is 3.
    if (frame.disposal == 3) {
        if (animation->savedArea)
            destroy_bitmap(animation->savedArea);
        animation->savedArea = nullptr;
        // Only the visible part is kept; the restore above computes the same area.
        if (!area.empty()) {
            animation->savedArea =
                create_bitmap_ex(bitmap_color_depth(target), area.x1 - area.x0, area.y1 - area.y0);
            if (animation->savedArea)
                blit(target, animation->savedArea, area.x0, area.y0, 0, 0, area.x1 - area.x0, area.y1 - area.y0);
        }
    }
    if (area.empty())
        return;

    // An image's local table takes precedence over the global one.
    const GifPalette& table = frame.palette.colourCount != 0 ? frame.palette : animation->palette;
    int colours[256];
    for (int i = 0; i < 256; i++)
        colours[i] = frameColour(table.colours[i]);

    // The offsets show where the visible part starts inside the image. For example, a clip edge at
    // x = 10 with the image at left 4 and x = 0 gives a sourceX of 6.
    const int sourceX = area.x0 - (x + frame.left);
    const int sourceY = area.y0 - (y + frame.top);
    const int width = area.x1 - area.x0;
    const int height = area.y1 - area.y0;
    const int transparent = frame.transparentIndex;
    switch (bitmap_color_depth(target)) {
    case 8:
        drawIndices<uint8_t>(target, frame.indices, sourceX, sourceY, area.x0, area.y0, width, height, colours,
                             transparent);
        break;
    // 15- and 16-bit targets both store two bytes per pixel.
    case 15:
    case 16:
        drawIndices<uint16_t>(target, frame.indices, sourceX, sourceY, area.x0, area.y0, width, height, colours,
                              transparent);
        break;
    case 24:
        drawIndices24(target, frame.indices, sourceX, sourceY, area.x0, area.y0, width, height, colours,
                      transparent);
        break;
    default:
        drawIndices<uint32_t>(target, frame.indices, sourceX, sourceY, area.x0, area.y0, width, height, colours,
                              transparent);
        break;
    }
}

void destroyGifAnimation(GifAnimation* animation)
{
    if (!animation)
        return;
    // Frames hold their own index bitmaps, and savedArea may still be set after rendering, so both
    // are freed here.
    for (GifFrame& frame : animation->frames)
        if (frame.indices)
            destroy_bitmap(frame.indices);
    if (animation->savedArea)
        destroy_bitmap(animation->savedArea);
    delete animation;
}

BITMAP* loadGif(const char* path, RGB* palette)
{
    startLoad();
    GifAnimation* animation = readGifAnimation(path);
    if (!animation)
        return nullptr;
    if (animation->imageCount == 0) {
        refuseLoad("GIF: no image before the end of the file");
        destroyGifAnimation(animation);
        return nullptr;
    }
    // The global table is used when there is one, otherwise the first image's own table.
    const GifPalette& table =
        animation->palette.colourCount != 0 ? animation->palette : animation->frames[0].palette;
    PALETTE scratch;
    RGB* target = palette ? palette : scratch;
    for (int i = 0; i < 256; i++) {
        const bool inTable = i < table.colourCount;
        // The 8-bit components are shifted down to the library's 0-to-63 palette range. Entries
        // past the table are black.
        target[i].r = inTable ? table.colours[i].r >> 2 : 0;
        target[i].g = inTable ? table.colours[i].g >> 2 : 0;
        target[i].b = inTable ? table.colours[i].b >> 2 : 0;
        target[i].filler = 0;
    }

    BITMAP* picture = create_bitmap(animation->width, animation->height);
    if (!picture)
        refuseLoad("out of memory");
    if (picture) {
        // The palette stays selected while every frame is drawn so the colour conversion uses it.
        select_palette(target);
        // Frames are drawn one after another onto the same picture, so the result is the last
        // frame over the earlier ones, with their disposals applied.
        for (int i = 0; i < animation->imageCount; i++)
            renderGifFrame(animation, picture, i, 0, 0);
        unselect_palette();
    }
    destroyGifAnimation(animation);
    return picture;
}
