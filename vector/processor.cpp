// What Highway's dispatch asks of its library, answered here: which targets
// this processor runs, which one is chosen, and the end of a failed check.
// The library itself is not linked: its start-up times the processor's clock
// with an instruction valgrind cannot run, and valgrind counts our
// instructions; the headers, which hold all the target code, are enough.
#include <hwy/highway.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

// The targets the processor and the system support, by the feature groups
// Highway compiles each target for. Elsewhere than x86 only what the
// compiler's baseline promises (NEON on arm64), with no run-time detection.
int64_t detectedTargets()
{
    int64_t targets = HWY_ENABLED_BASELINE;
#if HWY_ARCH_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("ssse3"))
        targets |= HWY_SSSE3;
    if ((targets & HWY_SSSE3) && __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("sse4.2") &&
        __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("aes"))
        targets |= HWY_SSE4;
    // x86-64-v3 (AVX, AVX2, BMI1 and 2, F16C, FMA, LZCNT, MOVBE), asked
    // feature by feature, as clang has no names for the levels; F16C, LZCNT and
    // MOVBE came with AVX2 on every processor. The library answers for AVX only
    // where the system saves the wide registers.
    if ((targets & HWY_SSE4) && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
        __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("fma"))
        targets |= HWY_AVX2;
    // x86-64-v4: AVX-512 F, BW, CD, DQ and VL.
    if ((targets & HWY_AVX2) && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512dq") &&
        __builtin_cpu_supports("avx512vl"))
        targets |= HWY_AVX3;
#endif
    return targets;
}

std::atomic<int64_t> forcedTargets{0};

}  // namespace

namespace hwy {

HWY_DLLEXPORT int64_t SupportedTargets()
{
    static const int64_t detected = detectedTargets();
    const int64_t forced = forcedTargets.load();
    // The portable fallback is always there.
    return (forced != 0 ? forced : detected) | HWY_STATIC_TARGET;
}

HWY_DLLEXPORT void SetSupportedTargetsForTest(int64_t targets)
{
    forcedTargets.store(targets);
    GetChosenTarget().DeInit();
}

HWY_DLLEXPORT ChosenTarget& GetChosenTarget()
{
    static ChosenTarget chosen;
    return chosen;
}

HWY_DLLEXPORT HWY_NORETURN void HWY_FORMAT(3, 4) Abort(const char* file, int line, const char* format, ...)
{
    std::fprintf(stderr, "vector code check failed at %s:%d: ", file, line);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
    std::abort();
}

}  // namespace hwy
