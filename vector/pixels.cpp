// Table lookups and row mirrors, in vector code for each instruction set.
#include "vector/vector.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "vector/pixels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace marbleflow_vector {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void MapThroughTable(const uint8_t* HWY_RESTRICT in, uint32_t* HWY_RESTRICT out, int count,
                     const uint32_t* HWY_RESTRICT table)
{
    int i = 0;
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX2
    // A lane's index widened to 32 bits fetches its entry by a gather. Without
    // gathers (older x86, the emulation) the plain loop below is the fastest.
    const hn::ScalableTag<int32_t> di;
    const hn::Rebind<uint8_t, decltype(di)> d8;
    const int lanes = static_cast<int>(hn::Lanes(di));
    const int32_t* entries = reinterpret_cast<const int32_t*>(table);
    int32_t* words = reinterpret_cast<int32_t*>(out);
    // Four vectors a step: the loop's own counting is paid once for them all.
    for (; i + 4 * lanes <= count; i += 4 * lanes)
        for (int j = 0; j < 4; j++) {
            const int at = i + j * lanes;
            hn::StoreU(hn::GatherIndex(di, entries, hn::PromoteTo(di, hn::LoadU(d8, in + at))), di, words + at);
        }
    for (; i + lanes <= count; i += lanes)
        hn::StoreU(hn::GatherIndex(di, entries, hn::PromoteTo(di, hn::LoadU(d8, in + i))), di, words + i);
#endif
    // Unrolled so that the counter and its test are paid once per eight pixels.
#pragma GCC unroll 8
    for (; i < count; i++)
        out[i] = table[in[i]];
}

void MirrorRowHalves(uint8_t* const* rows, int rowCount, int width)
{
#if HWY_TARGET == HWY_SCALAR
    // One lane: the plain loop.
    for (int y = 0; y < rowCount; y++)
        for (int x = 0; x < width / 2; x++)
            rows[y][width - 1 - x] = rows[y][x];
#else
    const hn::ScalableTag<uint8_t> d8;
    const hn::Repartition<uint64_t, decltype(d8)> d64;
    const int lanes = static_cast<int>(hn::Lanes(d8));
    // The bytes of each 64-bit lane reversed (the lookup stays within 16-byte
    // blocks), then the lanes reversed: the whole vector reversed.
    HWY_ALIGN uint8_t pattern[HWY_MAX_BYTES];
    for (int i = 0; i < lanes; i++)
        pattern[i] = static_cast<uint8_t>(((i % 16) & ~7) + 7 - (i & 7));
    const auto inLanes = hn::Load(d8, pattern);
    const int half = width / 2;
    for (int y = 0; y < rowCount; y++) {
        uint8_t* row = rows[y];
        int x = 0;
        for (; x + lanes <= half; x += lanes) {
            const auto bytes = hn::TableLookupBytes(hn::LoadU(d8, row + x), inLanes);
            hn::StoreU(hn::BitCast(d8, hn::Reverse(d64, hn::BitCast(d64, bytes))), d8, row + width - lanes - x);
        }
        for (; x < half; x++)
            row[width - 1 - x] = row[x];
    }
#endif
}

// NOLINTNEXTLINE(google-readability-namespace-comments)
}  // namespace HWY_NAMESPACE
}  // namespace marbleflow_vector
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace marbleflow_vector {
HWY_EXPORT(MapThroughTable);
HWY_EXPORT(MirrorRowHalves);
}  // namespace marbleflow_vector

void mapThroughTable(const uint8_t* in, uint32_t* out, int count, const uint32_t* table)
{
    HWY_DYNAMIC_DISPATCH(marbleflow_vector::MapThroughTable)(in, out, count, table);
}

void mirrorRowHalves(uint8_t* const* rows, int rowCount, int width)
{
    HWY_DYNAMIC_DISPATCH(marbleflow_vector::MirrorRowHalves)(rows, rowCount, width);
}
#endif  // HWY_ONCE
