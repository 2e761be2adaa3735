// Choosing the instruction set the vector routines run on.
#include "vector/vector.h"

#include <hwy/highway.h>

#include <algorithm>
#include <cctype>

namespace {

// Highway's emulation (one lane with GCC before 12.3) runs the routines
// slower than the painters' own loops, which the compiler vectorises for the
// baseline: a processor with no instruction set compiled in takes those.
bool portableOnly(int64_t targets)
{
    return (targets & HWY_TARGETS & ~(HWY_EMU128 | HWY_SCALAR)) == 0;
}

bool scalarInForce = portableOnly(hwy::SupportedTargets());
// The one target a choice forced, or 0 for the processor's best.
int64_t forcedTarget = 0;

// A target's name: Highway's in lower case, and "portable" for its emulation
// below every instruction set (four emulated lanes, or one where the compiler
// is known to miscompile those: GCC before 12.3).
std::string nameOf(int64_t target)
{
    if (target == HWY_EMU128 || target == HWY_SCALAR)
        return "portable";
    std::string text(hwy::TargetName(target));
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The targets of `mask` that this build compiled, best (lowest bit) first.
std::vector<int64_t> compiledOf(int64_t mask)
{
    std::vector<int64_t> found;
    for (int64_t left = mask & HWY_TARGETS; left != 0; left &= left - 1)
        found.push_back(left & -left);
    return found;
}

// Sets what the dispatch may choose from: the forced target, or all the
// processor has.
void applyChoice()
{
    hwy::SetSupportedTargetsForTest(forcedTarget);
    hwy::GetChosenTarget().Update(hwy::SupportedTargets());
}

// The processor's own targets, whatever a choice has forced.
int64_t processorTargets()
{
    hwy::SetSupportedTargetsForTest(0);
    const int64_t supported = hwy::SupportedTargets();
    applyChoice();
    return supported;
}

}  // namespace

std::vector<std::string> compiledVectorTargets()
{
    std::vector<std::string> names;
    for (int64_t target : compiledOf(HWY_TARGETS))
        names.push_back(nameOf(target));
    names.push_back("scalar");
    return names;
}

std::vector<std::string> runnableVectorTargets()
{
    std::vector<std::string> names;
    for (int64_t target : compiledOf(processorTargets()))
        names.push_back(nameOf(target));
    names.push_back("scalar");
    return names;
}

bool chooseVectorTarget(const std::string& wanted)
{
    const std::string& name = wanted;
    if (name == "scalar") {
        scalarInForce = true;
        return true;
    }
    if (name == "best") {
        forcedTarget = 0;
        applyChoice();
        scalarInForce = portableOnly(hwy::SupportedTargets());
        return true;
    }
    for (int64_t target : compiledOf(processorTargets()))
        if (nameOf(target) == name) {
            scalarInForce = false;
            forcedTarget = target;
            applyChoice();
            return true;
        }
    return false;
}

std::string vectorTargetName()
{
    if (scalarInForce)
        return "scalar";
    const std::vector<int64_t> supported = compiledOf(hwy::SupportedTargets());
    return supported.empty() ? "scalar" : nameOf(supported.front());
}

bool vectorPathOn()
{
    return !scalarInForce;
}
