// The 3 x 3 block totals of a row, in vector code for each instruction set.
#include "vector/vector.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "vector/neighbourhood.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace marbleflow_vector {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void NeighbourhoodTotals(const uint8_t* HWY_RESTRICT above, const uint8_t* HWY_RESTRICT row,
                         const uint8_t* HWY_RESTRICT below, int width, int16_t* HWY_RESTRICT sum,
                         int16_t* HWY_RESTRICT count, uint8_t* HWY_RESTRICT softened, uint8_t* HWY_RESTRICT lived)
{
    // Sixteen-bit lanes hold a block's sum (at most 9 x 255).
    const hn::ScalableTag<int16_t> d16;
    const hn::Rebind<uint8_t, decltype(d16)> d8;
    const int lanes = static_cast<int>(hn::Lanes(d16));
    const auto zero = hn::Zero(d16);

    // The three pixels of each column: their sum and, negated, how many are painted.
    HWY_ALIGN int16_t columnSum[mostNeighbourhoodWidth], columnCount[mostNeighbourhoodWidth];
    int x = 0;
    for (; x + lanes <= width; x += lanes) {
        const auto a = hn::PromoteTo(d16, hn::LoadU(d8, above + x));
        const auto r = hn::PromoteTo(d16, hn::LoadU(d8, row + x));
        const auto b = hn::PromoteTo(d16, hn::LoadU(d8, below + x));
        hn::Store(hn::Add(hn::Add(a, r), b), d16, columnSum + x);
        const auto painted = hn::Add(hn::Add(hn::VecFromMask(d16, hn::Ne(a, zero)), hn::VecFromMask(d16, hn::Ne(r, zero))),
                                     hn::VecFromMask(d16, hn::Ne(b, zero)));
        hn::Store(painted, d16, columnCount + x);
    }
    for (; x < width; x++) {
        columnSum[x] = static_cast<int16_t>(above[x] + row[x] + below[x]);
        columnCount[x] = static_cast<int16_t>(-((above[x] != 0) + (row[x] != 0) + (below[x] != 0)));
    }

    // Three neighbouring columns make a block.
    x = 1;
    for (; x + lanes <= width - 1; x += lanes) {
        const auto s = hn::Add(hn::Add(hn::LoadU(d16, columnSum + x - 1), hn::LoadU(d16, columnSum + x)),
                               hn::LoadU(d16, columnSum + x + 1));
        const auto c = hn::Add(hn::Add(hn::LoadU(d16, columnCount + x - 1), hn::LoadU(d16, columnCount + x)),
                               hn::LoadU(d16, columnCount + x + 1));
        hn::StoreU(s, d16, sum + x);
        hn::StoreU(hn::Neg(c), d16, count + x);
    }
    for (; x < width - 1; x++) {
        sum[x] = static_cast<int16_t>(columnSum[x - 1] + columnSum[x] + columnSum[x + 1]);
        count[x] = static_cast<int16_t>(-(columnCount[x - 1] + columnCount[x] + columnCount[x + 1]));
    }

    if (lived != nullptr) {
        // A third by a multiply and a shift: (s * 21846) >> 16 is s / 3 for
        // every s below 32768, and a newborn's sum is at most 3 x 255.
        const auto third = hn::Set(d16, 21846);
        const auto two = hn::Set(d16, 2), three = hn::Set(d16, 3);
        x = 1;
        for (; x + lanes <= width - 1; x += lanes) {
            const auto v = hn::PromoteTo(d16, hn::LoadU(d8, row + x));
            const auto painted = hn::Ne(v, zero);
            const auto n = hn::Sub(hn::LoadU(d16, count + x), hn::IfThenElseZero(painted, hn::Set(d16, 1)));
            const auto born = hn::IfThenElseZero(hn::Eq(n, three), hn::MulHigh(hn::LoadU(d16, sum + x), third));
            const auto stays = hn::IfThenElseZero(hn::Or(hn::Eq(n, two), hn::Eq(n, three)), v);
            hn::StoreU(hn::DemoteTo(d8, hn::IfThenElse(painted, stays, born)), d8, lived + x);
        }
        for (; x < width - 1; x++) {
            const int v = row[x], n = count[x] - (v != 0);
            lived[x] = static_cast<uint8_t>(v == 0 ? (n == 3 ? sum[x] / 3 : 0) : (n == 2 || n == 3 ? v : 0));
        }
    }
    if (softened == nullptr)
        return;

    // The quotients in single precision: a sum of at most 2295 over a count of
    // at most 9 is exact, or at least a ninth away from the next whole number,
    // far beyond the rounding, so truncation gives the integer quotient.
    const hn::ScalableTag<int32_t> d32;
    const hn::Rebind<float, decltype(d32)> df;
    const hn::Rebind<int16_t, decltype(d32)> d32from16;
    const hn::Rebind<uint8_t, decltype(d32)> d32to8;
    const int wide = static_cast<int>(hn::Lanes(d32));
    const auto one = hn::Set(d32, 1);
    x = 1;
    for (; x + wide <= width - 1; x += wide) {
        const auto s = hn::PromoteTo(d32, hn::LoadU(d32from16, sum + x));
        const auto c = hn::Max(hn::PromoteTo(d32, hn::LoadU(d32from16, count + x)), one);
        const auto q = hn::ConvertTo(d32, hn::Div(hn::ConvertTo(df, s), hn::ConvertTo(df, c)));
        hn::StoreU(hn::DemoteTo(d32to8, q), d32to8, softened + x);
    }
    for (; x < width - 1; x++)
        softened[x] = static_cast<uint8_t>(count[x] == 0 ? 0 : sum[x] / count[x]);
}

// NOLINTNEXTLINE(google-readability-namespace-comments)
}  // namespace HWY_NAMESPACE
}  // namespace marbleflow_vector
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace marbleflow_vector {
HWY_EXPORT(NeighbourhoodTotals);
}  // namespace marbleflow_vector

void neighbourhoodTotals(const uint8_t* above, const uint8_t* row, const uint8_t* below, int width, int16_t* sum,
                         int16_t* count, uint8_t* softened, uint8_t* lived)
{
    HWY_DYNAMIC_DISPATCH(marbleflow_vector::NeighbourhoodTotals)(above, row, below, width, sum, count, softened, lived);
}
#endif  // HWY_ONCE
