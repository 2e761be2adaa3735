// The relief's point turn and projection, in vector code for each instruction set.
#include "vector/vector.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "vector/relief.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace marbleflow_vector {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Room for one vector of any target.
constexpr int mostLanes = HWY_MAX_BYTES / sizeof(float);

// The library's cosine and sine (or tangent) of the angles met so far, by the
// exact bits of the angle: the same angle always gives the same values, so a
// remembered pair is exactly what a new call would return. Angles repeat where
// the depth does not depend on the column (no turn about y), as in several
// presets; a miss costs a lookup more than a call.
struct TrigMemo {
    static constexpr int bits = 14;
    uint32_t angle[1 << bits];
    float first[1 << bits], second[1 << bits];
    // Where angles do not repeat (a turn about y makes every column's depth
    // its own) the lookups only cost: after a stretch of rows with fewer than
    // one hit in four the memo is left aside, and tried again 32 rows later.
    int lookups = 0, hits = 0, rowsAside = 0;
    bool aside = false;
    void endRow()
    {
        if (aside) {
            if (++rowsAside == 32)
                aside = false;
        } else if (lookups >= 256) {
            aside = hits * 4 < lookups;
            rowsAside = lookups = hits = 0;
        }
    }
    TrigMemo()
    {
        // No angle that is drawn has these bits (a not-a-number never is).
        for (uint32_t& a : angle)
            a = 0xffffffffu;
    }
};

// One row's constants, each set into every lane once.
template <class D>
struct RowConstants {
    using V = hn::Vec<D>;
    using VI = hn::Vec<hn::RebindToSigned<D>>;
    V cosX, sinX, cosY, sinY, cosZ, sinZ, yCosX, ySinX, depth, scale, centreX, centreY;
    V left, right, top, bottom;  // the bounds a drawn coordinate keeps to
    VI columnStep;               // the columns of one vector's lanes, less the centre column
    int cx, cy, width, height, projection, stride;
    bool fold;
    uint8_t* flat;  // the first row where every row follows the one before (not folding), else null
    TrigMemo* memo;  // the projection's remembered trigonometry (cosine-sine or tangent)

    RowConstants(D d, const ReliefTurn& t, int projectionIn, const ReliefRow& row, uint8_t* const* lines, int widthIn,
                 int heightIn, TrigMemo* memoIn)
        : cosX(hn::Set(d, t.cosX)),
          sinX(hn::Set(d, t.sinX)),
          cosY(hn::Set(d, t.cosY)),
          sinY(hn::Set(d, t.sinY)),
          cosZ(hn::Set(d, t.cosZ)),
          sinZ(hn::Set(d, t.sinZ)),
          yCosX(hn::Set(d, row.y * t.cosX)),
          ySinX(hn::Set(d, row.y * t.sinX)),
          depth(hn::Set(d, t.depth)),
          scale(hn::Set(d, t.scale)),
          cx(widthIn / 2),
          cy(heightIn / 2),
          width(widthIn),
          height(heightIn),
          projection(projectionIn),
          stride(row.stride),
          fold(projectionIn == 3),
          flat(!fold && lines[heightIn - 1] == lines[0] + static_cast<ptrdiff_t>(heightIn - 1) * widthIn ? lines[0]
                                                                                                  : nullptr),
          memo(memoIn)
    {
        const hn::RebindToSigned<D> di;
        centreX = hn::Set(d, static_cast<float>(cx));
        centreY = hn::Set(d, static_cast<float>(cy));
        if (projection == 0 || projection == 1 || projection == 2 || projection == 3) {
            // A whole sum is drawn when it truncates into 1..size - 2.
            left = top = hn::Set(d, 1.0f);
            right = hn::Set(d, static_cast<float>(width - 1));
            bottom = hn::Set(d, static_cast<float>(heightIn - 1));
        } else {
            // Inverse perspective: the quotient is truncated, then added to the centre.
            left = hn::Set(d, static_cast<float>(-cx));
            right = hn::Set(d, static_cast<float>(width - 1 - cx));
            top = hn::Set(d, static_cast<float>(-cy));
            bottom = hn::Set(d, static_cast<float>(heightIn - 1 - cy));
        }
        columnStep = hn::Add(hn::Mul(hn::Iota(di, 0), hn::Set(di, row.stride)), hn::Set(di, row.firstColumn - cx));
    }
};

// The colour indices of one vector of samples, widened to 32 bits.
template <class DI>
HWY_INLINE hn::Vec<DI> LoadColours(DI di, const uint8_t* HWY_RESTRICT colour, int stride)
{
#if HWY_TARGET == HWY_SCALAR
    (void)stride;
    return hn::Set(di, colour[0]);
#else
    if (stride == 1)
        return hn::PromoteTo(di, hn::LoadU(hn::Rebind<uint8_t, DI>(), colour));
    // Every second byte: the low bytes of 16-bit words.
    const hn::Rebind<uint16_t, DI> d16;
    const hn::Vec<DI> words = hn::BitCast(di, hn::PromoteTo(hn::RebindToUnsigned<DI>(), hn::LoadU(d16, reinterpret_cast<const uint16_t*>(colour))));
    return hn::And(words, hn::Set(di, 255));
#endif
}

// One vector of samples, from sample `first` on (their colours and, on the
// ring, its terms given from there), plotted into `lines`. Every step is the scalar
// loop's single-precision operation in the same order (no multiply and add
// fused: see the build), so each lane lands where the scalar loop puts it.
template <class D>
HWY_INLINE void ProjectLanes(D d, const RowConstants<D>& k, int first, const uint8_t* HWY_RESTRICT colour,
                             const float* HWY_RESTRICT ringCosine, const double* HWY_RESTRICT ringSine,
                             uint8_t* const* lines)
{
    const hn::RebindToSigned<D> di;
    using V = hn::Vec<D>;
    const auto p = LoadColours(di, colour, k.stride);
    const auto above = hn::Set(di, 128);
    // The height of an index past the cycle is that of the index 128 below.
    const auto q = hn::IfThenElse(hn::Gt(p, above), hn::Sub(p, above), p);
    const auto fourQ = hn::ShiftLeft<2>(q);
    V y1, x2, z2;
    if (ringCosine != nullptr) {
        // A point on the ring of radius a: x = a cos, z = a sin worked in double.
        const V a = hn::ConvertTo(d, hn::Sub(fourQ, hn::Set(di, 32)));
        const V x = hn::Mul(a, hn::LoadU(d, ringCosine));
        const double* sine = ringSine;
#if HWY_TARGET == HWY_SCALAR
        const V z = hn::Set(d, static_cast<float>(static_cast<double>(hn::GetLane(a)) * sine[0]));
#else
        const hn::Half<D> dh;
        const hn::Rebind<double, decltype(dh)> dd;
        const auto lower = hn::Mul(hn::PromoteTo(dd, hn::LowerHalf(dh, a)), hn::LoadU(dd, sine));
        const auto upper = hn::Mul(hn::PromoteTo(dd, hn::UpperHalf(dh, a)), hn::LoadU(dd, sine + hn::Lanes(dd)));
        const V z = hn::Combine(d, hn::DemoteTo(dh, upper), hn::DemoteTo(dh, lower));
#endif
        y1 = hn::Sub(k.yCosX, hn::Mul(z, k.sinX));
        const V z1 = hn::Add(k.ySinX, hn::Mul(z, k.cosX));
        x2 = hn::Sub(hn::Mul(x, k.cosY), hn::Mul(z1, k.sinY));
        z2 = hn::Add(hn::Mul(x, k.sinY), hn::Mul(z1, k.cosY));
    } else {
        const V z = hn::ConvertTo(d, hn::Sub(fourQ, hn::Set(di, 256)));
        const V x = hn::ConvertTo(d, hn::Add(k.columnStep, hn::Set(di, k.stride * first)));
        y1 = hn::Sub(k.yCosX, hn::Mul(z, k.sinX));
        const V z1 = hn::Add(k.ySinX, hn::Mul(z, k.cosX));
        x2 = hn::Sub(hn::Mul(x, k.cosY), hn::Mul(z1, k.sinY));
        z2 = hn::Add(hn::Mul(x, k.sinY), hn::Mul(z1, k.cosY));
    }
    const V xf = hn::Sub(hn::Mul(x2, k.cosZ), hn::Mul(y1, k.sinZ));
    const V yf = hn::Add(hn::Mul(x2, k.sinZ), hn::Mul(y1, k.cosZ));
    const V zf = hn::Add(hn::Add(z2, k.depth), hn::Set(d, 256.0f));
    const V depth = hn::Sub(hn::Set(d, 256.0f), zf);
    // Painted, and in front of the viewer (not on or behind it, not a number).
    auto shown = hn::And(hn::RebindMask(d, hn::Ne(p, hn::Zero(di))), hn::Gt(depth, hn::Zero(d)));

    V sx, sy;
    if (k.projection == 0) {
        const V scale = hn::Set(d, 256.0f);
        sx = hn::Add(k.centreX, hn::Div(hn::Mul(scale, xf), depth));
        sy = hn::Add(k.centreY, hn::Div(hn::Mul(scale, yf), depth));
    } else if (k.projection == 1 || k.projection == 2) {
        // The library's cosine, sine and tangent: the same values on every
        // target. Remembered ones are fetched a vector at a time (before any
        // new one can take a slot a lane reads); the others are called for,
        // lane by lane, only for points that can be drawn.
        TrigMemo& memo = *k.memo;
        if (memo.aside) {
            HWY_ALIGN float angle[mostLanes], fx[mostLanes] = {}, fy[mostLanes] = {};
            hn::Store(hn::Div(zf, k.scale), d, angle);
            uint8_t calls[(mostLanes + 7) / 8] = {};
            hn::StoreMaskBits(d, shown, calls);
            for (int byte = 0; byte < (static_cast<int>(hn::Lanes(d)) + 7) / 8; byte++)
                for (unsigned left = calls[byte]; left != 0; left &= left - 1) {
                    const int lane = 8 * byte + __builtin_ctz(left);
                    if (k.projection == 1) {
                        fx[lane] = std::cos(angle[lane]);
                        fy[lane] = std::sin(angle[lane]);
                    } else {
                        fx[lane] = fy[lane] = std::tan(angle[lane]);
                    }
                }
            sx = hn::Add(k.centreX, hn::Mul(xf, hn::Load(d, fx)));
            sy = hn::Add(k.centreY, hn::Mul(yf, hn::Load(d, fy)));
        } else {
        const hn::RebindToUnsigned<D> du;
        const V angleOf = hn::Div(zf, k.scale);
        const auto keys = hn::BitCast(di, angleOf);
        const auto slots = hn::BitCast(
            di, hn::ShiftRight<32 - TrigMemo::bits>(hn::Mul(hn::BitCast(du, keys), hn::Set(du, 2654435761u))));
        const auto known = hn::GatherIndex(di, reinterpret_cast<const int32_t*>(memo.angle), slots);
        const auto remembered = hn::And(shown, hn::RebindMask(d, hn::Eq(known, keys)));
        V fxOf = hn::GatherIndex(d, memo.first, slots);
        V fyOf = hn::GatherIndex(d, memo.second, slots);
        const auto missed = hn::AndNot(remembered, shown);
        memo.lookups += static_cast<int>(hn::CountTrue(d, shown));
        memo.hits += static_cast<int>(hn::CountTrue(d, remembered));
        if (!hn::AllFalse(d, missed)) {
            HWY_ALIGN float angle[mostLanes], fx[mostLanes] = {}, fy[mostLanes] = {};
            HWY_ALIGN int32_t slot[mostLanes];
            hn::Store(angleOf, d, angle);
            hn::Store(slots, di, slot);
            uint8_t calls[(mostLanes + 7) / 8] = {};
            hn::StoreMaskBits(d, missed, calls);
            for (int byte = 0; byte < (static_cast<int>(hn::Lanes(d)) + 7) / 8; byte++)
                for (unsigned left = calls[byte]; left != 0; left &= left - 1) {
                    const int lane = 8 * byte + __builtin_ctz(left);
                    const float a = angle[lane];
                    const int at = slot[lane];
                    uint32_t key;
                    std::memcpy(&key, &a, sizeof key);
                    // An earlier lane of this vector may just have called for it.
                    if (memo.angle[at] != key) {
                        memo.angle[at] = key;
                        if (k.projection == 1) {
                            memo.first[at] = std::cos(a);
                            memo.second[at] = std::sin(a);
                        } else {
                            memo.first[at] = memo.second[at] = std::tan(a);
                        }
                    }
                    fx[lane] = memo.first[at];
                    fy[lane] = memo.second[at];
                }
            fxOf = hn::IfThenElse(missed, hn::Load(d, fx), fxOf);
            fyOf = hn::IfThenElse(missed, hn::Load(d, fy), fyOf);
        }
        sx = hn::Add(k.centreX, hn::Mul(xf, fxOf));
        sy = hn::Add(k.centreY, hn::Mul(yf, fyOf));
        }
    } else if (k.projection == 3) {
        const V px = hn::Mul(xf, zf), py = hn::Mul(yf, zf);
        const V zero = hn::Zero(d);
        // A negative product has no root; not a number passes on and fails below.
        shown = hn::AndNot(hn::Or(hn::Lt(px, zero), hn::Lt(py, zero)), shown);
        sx = hn::Add(k.centreX, hn::Sqrt(px));
        sy = hn::Add(k.centreY, hn::Sqrt(py));
    } else {
        const V scale = hn::Set(d, 256.0f), divisor = hn::Set(d, 16384.0f);
        sx = hn::Div(hn::Add(hn::Mul(hn::Mul(scale, xf), depth), k.centreX), divisor);
        sy = hn::Div(hn::Add(hn::Mul(hn::Mul(scale, yf), depth), k.centreY), divisor);
    }
    const bool quotient = k.projection < 0 || k.projection > 3;
    const auto inside = quotient ? hn::And(hn::And(hn::Gt(sx, k.left), hn::Lt(sx, k.right)),
                                           hn::And(hn::Gt(sy, k.top), hn::Lt(sy, k.bottom)))
                                 : hn::And(hn::And(hn::Ge(sx, k.left), hn::Lt(sx, k.right)),
                                           hn::And(hn::Ge(sy, k.top), hn::Lt(sy, k.bottom)));
    shown = hn::And(shown, inside);
    // Lanes not drawn are cleared before converting: their values may not fit.
    auto ix = hn::ConvertTo(di, hn::IfThenElseZero(shown, sx));
    auto iy = hn::ConvertTo(di, hn::IfThenElseZero(shown, sy));
    if (quotient) {
        ix = hn::Add(ix, hn::Set(di, k.cx));
        iy = hn::Add(iy, hn::Set(di, k.cy));
    }
    // The drawn lanes plotted in their order, found by their mask bits; on
    // rows that follow each other in memory by their offset from the first.
    HWY_ALIGN int32_t columns[mostLanes], rows[mostLanes];
    uint8_t bits[(mostLanes + 7) / 8] = {};
    hn::StoreMaskBits(di, hn::RebindMask(di, shown), bits);
    const int bytes = (static_cast<int>(hn::Lanes(d)) + 7) / 8;
    if (k.flat != nullptr) {
        // Copies the byte stores cannot be taken to change.
        uint8_t* const flat = k.flat;
        HWY_ALIGN int32_t values[mostLanes];
        hn::Store(p, di, values);
        hn::Store(hn::Add(hn::Mul(iy, hn::Set(di, k.width)), ix), di, columns);
        for (int byte = 0; byte < bytes; byte++)
            for (unsigned left = bits[byte]; left != 0; left &= left - 1) {
                const int lane = 8 * byte + __builtin_ctz(left);
                flat[columns[lane]] = static_cast<uint8_t>(values[lane]);
            }
        return;
    }
    hn::Store(ix, di, columns);
    hn::Store(iy, di, rows);
    for (int byte = 0; byte < bytes; byte++)
        for (unsigned left = bits[byte]; left != 0; left &= left - 1) {
            const int lane = 8 * byte + __builtin_ctz(left);
            const int x = columns[lane], y = rows[lane];
            const uint8_t value = colour[lane * k.stride];
            if (!k.fold) {
                lines[y][x] = value;
            } else {
                uint8_t* upper = lines[y];
                uint8_t* lower = lines[k.height - y];
                upper[x] = value;
                upper[k.width - x] = value;
                lower[x] = value;
                lower[k.width - x] = value;
            }
        }
}

// The memo of a trigonometric projection, made when first needed; null for the others.
TrigMemo* memoFor(int projection)
{
    if (projection == 1) {
        static TrigMemo cosineSine;
        return &cosineSine;
    }
    if (projection == 2) {
        static TrigMemo tangent;
        return &tangent;
    }
    return nullptr;
}

void ProjectReliefRow(const ReliefTurn& t, int projection, const ReliefRow& row, uint8_t* const* lines, int width,
                      int height)
{
    const hn::ScalableTag<float> d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    // Const, so that the compiler may keep its values over the plots' byte stores.
    const RowConstants<hn::ScalableTag<float>> k(d, t, projection, row, lines, width, height, memoFor(projection));
    struct EndRow {
        TrigMemo* memo;
        ~EndRow()
        {
            if (memo != nullptr)
                memo->endRow();
        }
    } endRow{k.memo};
    const bool ring = row.ringCosine != nullptr;
    int i = 0;
    for (; i + lanes <= row.count; i += lanes)
        ProjectLanes(d, k, i, row.colour + i * row.stride, ring ? row.ringCosine + i : nullptr,
                     ring ? row.ringSine + i : nullptr, lines);
    const int left = row.count - i;
    if (left <= 0)
        return;
    // The last samples, padded to a whole vector with empty ones (not drawn).
    HWY_ALIGN uint8_t colour[2 * mostLanes] = {};
    HWY_ALIGN float ringCosine[mostLanes] = {};
    HWY_ALIGN double ringSine[mostLanes] = {};
    for (int j = 0; j < left; j++) {
        colour[j * row.stride] = row.colour[(i + j) * row.stride];
        if (ring) {
            ringCosine[j] = row.ringCosine[i + j];
            ringSine[j] = row.ringSine[i + j];
        }
    }
    ProjectLanes(d, k, i, colour, ring ? ringCosine : nullptr, ring ? ringSine : nullptr, lines);
}

// NOLINTNEXTLINE(google-readability-namespace-comments)
}  // namespace HWY_NAMESPACE
}  // namespace marbleflow_vector
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace marbleflow_vector {
HWY_EXPORT(ProjectReliefRow);
}  // namespace marbleflow_vector

void projectReliefRow(const ReliefTurn& turn, int projection, const ReliefRow& row, uint8_t* const* lines, int width,
                      int height)
{
    HWY_DYNAMIC_DISPATCH(marbleflow_vector::ProjectReliefRow)(turn, projection, row, lines, width, height);
}
#endif  // HWY_ONCE
