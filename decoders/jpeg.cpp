// The JPEG loader over libjpeg.
#include "decoders/jpeg.h"

#include "decoders/image_file.h"
#include "decoders/image_load.h"
#include "decoders/reduce.h"
#include "platform/log.h"

#include <csetjmp>
#include <cstdint>
#include <cstdlib>

#include <jerror.h>
#include <jpeglib.h>

namespace {

// libjpeg's standard error manager, except that a fatal error returns to
// decodeJpeg, its message the load's reason, instead of ending the program, and
// warnings go to the system log.
struct ErrorManager {
    jpeg_error_mgr standard;
    void (*standardEmit)(j_common_ptr info, int level);
    std::jmp_buf escape;
};

void logMessage(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    debugLog(text);
}

[[noreturn]] void escape(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    refuseLoadWithMessage("JPEG", text);
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->escape, 1);
}

void emitMessage(j_common_ptr info, int level)
{
    // libjpeg would finish a truncated file with grey; it is a broken file instead.
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        escape(info);
    reinterpret_cast<ErrorManager*>(info->err)->standardEmit(info, level);
}

void fillGreyRow(uint8_t* row, const JSAMPLE* line, int width)
{
    const int r = _rgb_r_shift_24 / 8, g = _rgb_g_shift_24 / 8, b = _rgb_b_shift_24 / 8;
    for (int x = 0; x < width; x++) {
        uint8_t* pixel = row + x * 3;
        pixel[r] = pixel[g] = pixel[b] = line[x];
    }
}

void fillColourRow(uint8_t* row, const JSAMPLE* line, int width)
{
    const int r = _rgb_r_shift_24 / 8, g = _rgb_g_shift_24 / 8, b = _rgb_b_shift_24 / 8;
    for (int x = 0; x < width; x++) {
        uint8_t* pixel = row + x * 3;
        pixel[r] = line[x * 3];
        pixel[g] = line[x * 3 + 1];
        pixel[b] = line[x * 3 + 2];
    }
}

// The colour space in which libjpeg writes its RGB output straight in the
// byte order of the library's 24-bit pixels, sparing a copy of every row;
// JCS_RGB, with a copy, for an order it has none for.
J_COLOR_SPACE pixelOrderSpace()
{
    const int r = _rgb_r_shift_24 / 8, g = _rgb_g_shift_24 / 8, b = _rgb_b_shift_24 / 8;
    if (g != 1)
        return JCS_RGB;
    if (r == 0 && b == 2)
        return JCS_EXT_RGB;
    return r == 2 && b == 0 ? JCS_EXT_BGR : JCS_RGB;
}

// The bytes of libjpeg's whole-image coefficient buffer, which a progressive
// (or any multi-scan) file needs at its full size whatever the output scale:
// 64 coefficients of 2 bytes a block, each component's blocks rounded up to
// its sampling factors. 0 for a single-scan file. Call after jpeg_read_header.
int64_t coefficientBytes(jpeg_decompress_struct& info)
{
    if (!jpeg_has_multiple_scans(&info))
        return 0;
    int64_t bytes = 0;
    for (int c = 0; c < info.num_components; c++) {
        const jpeg_component_info& component = info.comp_info[c];
        const int64_t across = (int64_t(component.width_in_blocks) + component.h_samp_factor - 1) /
                               component.h_samp_factor * component.h_samp_factor;
        const int64_t down = (int64_t(component.height_in_blocks) + component.v_samp_factor - 1) /
                             component.v_samp_factor * component.v_samp_factor;
        bytes += across * down * DCTSIZE2 * int64_t(sizeof(JCOEF));
    }
    return bytes;
}

// libjpeg's reading from a file, with a larger buffer than its own stdio
// source's 4 KiB: the entropy decoder takes its fast path only while a few
// kilobytes of input lie ahead in the buffer, which 4 KiB rarely leave (the
// entropy decoding of a 24 MP photo took a tenth more instructions). A file
// that ends early ends in an EOI marker with libjpeg's end-of-file warning, as
// with its own source.
struct FileSource {
    jpeg_source_mgr manager;
    FILE* file;
    bool atStart;
    JOCTET buffer[64 * 1024];
};

void startSource(j_decompress_ptr info)
{
    reinterpret_cast<FileSource*>(info->src)->atStart = true;
}

boolean fillSource(j_decompress_ptr info)
{
    FileSource* source = reinterpret_cast<FileSource*>(info->src);
    size_t count = std::fread(source->buffer, 1, sizeof source->buffer, source->file);
    if (count == 0) {
        if (source->atStart)
            ERREXIT(info, JERR_INPUT_EMPTY);
        WARNMS(info, JWRN_JPEG_EOF);
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        count = 2;
    }
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = count;
    source->atStart = false;
    return TRUE;
}

void skipSource(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr& manager = *info->src;
    while (size_t(count) > manager.bytes_in_buffer) {
        count -= long(manager.bytes_in_buffer);
        fillSource(info);
    }
    manager.next_input_byte += count;
    manager.bytes_in_buffer -= size_t(count);
}

void endSource(j_decompress_ptr) {}

// For a picture beyond twice the canvas each way, the smallest of libjpeg's
// scales M/8 whose output still reaches the fitted size (the fit then shrinks
// it as it would the whole picture); 8/8 otherwise. Sets the output size.
void chooseScale(jpeg_decompress_struct& info)
{
    const PictureSize fitted = reducedSize(info.image_width, info.image_height);
    info.scale_denom = 8;
    for (int m = 1; m <= 8; m++) {
        info.scale_num = unsigned(m);
        jpeg_calc_output_dimensions(&info);
        if (fitted.width == 0 || (int64_t(info.output_width) >= fitted.width &&
                                  int64_t(info.output_height) >= fitted.height))
            break;
    }
    if (fitted.width == 0) {
        info.scale_num = 8;
        jpeg_calc_output_dimensions(&info);
    }
}

}  // namespace

BITMAP* decodeJpeg(FILE* file)
{
    jpeg_decompress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.standard);
    errors.standard.error_exit = escape;
    errors.standard.output_message = logMessage;
    errors.standardEmit = errors.standard.emit_message;
    errors.standard.emit_message = emitMessage;

    // Set after setjmp, read after a longjmp: they must live in memory.
    BITMAP* volatile picture = nullptr;
    JSAMPLE* volatile line = nullptr;
    if (setjmp(errors.escape)) {
        jpeg_destroy_decompress(&info);
        std::free(line);
        if (picture)
            destroy_bitmap(picture);
        return nullptr;
    }

    jpeg_create_decompress(&info);
    FileSource* source = static_cast<FileSource*>(
        (*info.mem->alloc_large)(reinterpret_cast<j_common_ptr>(&info), JPOOL_PERMANENT, sizeof(FileSource)));
    source->manager.init_source = startSource;
    source->manager.fill_input_buffer = fillSource;
    source->manager.skip_input_data = skipSource;
    source->manager.resync_to_restart = jpeg_resync_to_restart;
    source->manager.term_source = endSource;
    source->manager.bytes_in_buffer = 0;
    source->manager.next_input_byte = nullptr;
    source->file = file;
    info.src = &source->manager;
    jpeg_read_header(&info, TRUE);
    bool ok = checkPictureSize("JPEG:", info.image_width, info.image_height, 0);
    if (ok) {
        chooseScale(info);
        // The output at 3 bytes a pixel, and the coefficients a multi-scan file keeps whole.
        ok = checkPictureSize("JPEG:", info.output_width, info.output_height, 3) &&
             checkBufferBytes("JPEG:", "progressive coefficients", coefficientBytes(info));
    }
    // A colour picture's rows land in the picture's own rows where the byte order allows.
    bool direct = false;
    if (ok && info.out_color_space == JCS_RGB) {
        info.out_color_space = pixelOrderSpace();
        direct = info.out_color_space != JCS_RGB;
    }
    if (ok) {
        jpeg_start_decompress(&info);
        ok = info.output_components == 1 || info.output_components == 3;
        if (!ok)
            refuseLoad("JPEG: %d colour components not supported", info.output_components);
    }
    if (ok) {
        picture = create_bitmap_ex(24, info.output_width, info.output_height);
        if (!direct)
            line = static_cast<JSAMPLE*>(std::malloc(size_t(info.output_width) * info.output_components));
        ok = picture && (direct || line);
        if (!ok)
            refuseLoad("out of memory");
    }
    while (ok && info.output_scanline < info.output_height) {
        const int row = int(info.output_scanline);
        JSAMPROW lines[1] = {direct ? picture->line[row] : line};
        ok = jpeg_read_scanlines(&info, lines, 1) == 1;
        if (!ok) {
            refuseLoad("JPEG: a scanline could not be read");
            break;
        }
        if (direct)
            continue;
        if (info.output_components == 1)
            fillGreyRow(picture->line[row], line, int(info.output_width));
        else
            fillColourRow(picture->line[row], line, int(info.output_width));
    }
    if (ok)
        jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::free(line);
    if (!ok && picture) {
        destroy_bitmap(picture);
        return nullptr;
    }
    return ok ? picture : nullptr;
}

BITMAP* loadJpeg(const char* path, RGB* /*palette*/)
{
    startLoad();
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        refuseLoad("cannot open the file");
        return nullptr;
    }
    // The file itself first, in the words the other loaders use.
    const int first = std::fgetc(file);
    if (first == EOF) {
        refuseLoad("%s", std::ferror(file) ? "cannot read the file" : "empty file");
        std::fclose(file);
        return nullptr;
    }
    std::ungetc(first, file);
    BITMAP* picture = decodeJpeg(file);
    std::fclose(file);
    return picture;
}
