// Big pictures read reduced: the request of a load that will fit its picture
// into the canvas, and the rows and columns of a full picture that the
// library's stretch_blit picks for the fitted size, so that a loader can keep
// only those as the rows go by.
#pragma once

#include <allegro.h>

#include <cstdint>
#include <vector>

// A picture's size in pixels.
struct PictureSize {
    int32_t width, height;
};

// A load's request to read a big picture reduced. The caller sets fittedSize,
// the size it will stretch_blit a picture of the given full size to; the load
// sets full to the picture's size in the file (left 0 x 0 by a loader that
// reads every picture whole).
struct PictureFit {
    PictureSize (*fittedSize)(PictureSize full);
    PictureSize full;
};

// For loadImageFile: the request of the load that starts; null for none.
void setPictureFit(PictureFit* fit);

// For a loader that has read the picture's size: records it in the request and
// returns the fitted size a reduced picture must reach, or 0 x 0 when the
// picture is to be read whole: no request, or a picture no more than twice the
// canvas each way (these keep their exact path).
PictureSize reducedSize(int64_t width, int64_t height);

// A picture read reduced to exactly the fitted size by keeping, from each row
// of the full picture, the pixels stretch_blit would pick: stretching it to
// that size then copies it as it is, so the fit is the one of the full picture.
struct SampledPicture {
    BITMAP* picture = nullptr;     // the fitted size, at the full picture's depth; the caller's
    std::vector<int32_t> columns;  // the full picture's column for each column
    std::vector<int32_t> rows;     // the full picture's row for each row, rising
};

// Creates the picture (depth 8, 24 or 32) and its sample tables. False, with
// nothing made, when it cannot: the caller refuses the load ("out of memory").
bool startSampledPicture(SampledPicture& sampled, int depth, PictureSize full, PictureSize fitted);

// Whether the full picture's row y is kept.
bool keepsRow(const SampledPicture& sampled, int32_t y);

// Takes the full picture's row y (its pixels at the picture's depth, as the
// library lays them) into every row of the picture that keeps it.
void takeRow(SampledPicture& sampled, int32_t y, const uint8_t* row);
