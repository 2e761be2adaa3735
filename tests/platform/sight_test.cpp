// Whether a window can be seen, from what the server says of it and of the
// monitors' power; the power saving cannot be driven on a test server.
#include "platform/sight.h"

#include <gtest/gtest.h>

namespace {

struct SightCase {
    const char* what;
    Sight sight;
    bool seen;
};

class SightTest : public testing::TestWithParam<SightCase> {};

TEST_P(SightTest, SeenOrNot)
{
    EXPECT_EQ(canSee(GetParam().sight), GetParam().seen) << GetParam().what;
}

constexpr bool mapped = true, unmapped = false, answered = true, unanswered = false, saving = true, notSaving = false;

INSTANTIATE_TEST_SUITE_P(
    Cases, SightTest,
    testing::Values(
        SightCase{"mapped, nothing over it, monitors on",
                  {mapped, Coverage::none, answered, saving, MonitorPower::on}, true},
        SightCase{"partly covered", {mapped, Coverage::partial, answered, saving, MonitorPower::on}, true},
        SightCase{"wholly covered", {mapped, Coverage::full, answered, saving, MonitorPower::on}, false},
        SightCase{"unmapped", {unmapped, Coverage::none, answered, saving, MonitorPower::on}, false},
        SightCase{"unmapped and covered", {unmapped, Coverage::full, answered, saving, MonitorPower::on}, false},
        SightCase{"monitors in standby", {mapped, Coverage::none, answered, saving, MonitorPower::standby}, false},
        SightCase{"monitors suspended", {mapped, Coverage::none, answered, saving, MonitorPower::suspend}, false},
        SightCase{"monitors off", {mapped, Coverage::none, answered, saving, MonitorPower::off}, false},
        // A level reported while the power saving is disabled is stale: the monitors are on.
        SightCase{"off, power saving disabled", {mapped, Coverage::none, answered, notSaving, MonitorPower::off},
                  true},
        // No DPMS on the server, or the question failed: nothing says the monitors sleep.
        SightCase{"off, no answer", {mapped, Coverage::none, unanswered, saving, MonitorPower::off}, true},
        SightCase{"monitors off and unmapped", {unmapped, Coverage::none, answered, saving, MonitorPower::off},
                  false}),
    [](const testing::TestParamInfo<SightCase>& c) { return "Case" + std::to_string(c.index); });

TEST(Sight, AFreshWindowIsSeen)
{
    EXPECT_TRUE(canSee(Sight()));
}

}  // namespace
