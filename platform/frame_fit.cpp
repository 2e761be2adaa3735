// The frame's place on a monitor or in a window, and the filter that scales it there.
#include "platform/frame_fit.h"

#include <cstdint>

namespace {

// From this scale on, nearest's uneven pixel widths (k or k + 1 shown pixels
// for one frame pixel) are a small share of each, and it costs the server a
// fraction of bilinear's work.
constexpr int nearestFromScale = 2;

}  // namespace

FrameRect placeFrame(const FrameRect& area, int frameWidth, int frameHeight, bool scaled)
{
    int w = frameWidth, h = frameHeight;
    if (scaled) {
        if (int64_t(area.w) * frameHeight <= int64_t(area.h) * frameWidth) {
            w = area.w;
            h = int(int64_t(area.w) * frameHeight / frameWidth);
        } else {
            h = area.h;
            w = int(int64_t(area.h) * frameWidth / frameHeight);
        }
        w = w < 1 ? 1 : w;
        h = h < 1 ? 1 : h;
    }
    return {area.x + (area.w - w) / 2, area.y + (area.h - h) / 2, w, h};
}

std::vector<FrameRect> placeOnMonitors(const std::vector<FrameRect>& monitors, const FrameRect& screen,
                                       int frameWidth, int frameHeight, bool scaled)
{
    std::vector<FrameRect> places;
    for (const FrameRect& monitor : monitors)
        if (monitor.w > 0 && monitor.h > 0)
            places.push_back(placeFrame(monitor, frameWidth, frameHeight, scaled));
    if (places.empty())
        places.push_back(placeFrame(screen, frameWidth, frameHeight, scaled));
    return places;
}

ScaleFilter scaleFilterFor(int frameWidth, int frameHeight, int shownWidth, int shownHeight)
{
    if (frameWidth <= 0 || frameHeight <= 0)
        return ScaleFilter::bilinear;
    const bool whole = shownWidth % frameWidth == 0 && shownHeight % frameHeight == 0 &&
                       shownWidth / frameWidth == shownHeight / frameHeight && shownWidth >= frameWidth;
    if (whole)
        return ScaleFilter::nearest;
    const bool large = shownWidth >= nearestFromScale * frameWidth && shownHeight >= nearestFromScale * frameHeight;
    return large ? ScaleFilter::nearest : ScaleFilter::bilinear;
}
