// Names each parameterised test case after its own `name`, so that a ctest name is
// readable and the same from run to run.
#pragma once

#include <gtest/gtest.h>

#include <string>

// The name generator for INSTANTIATE_TEST_SUITE_P: the parameter's `name`, which
// must be letters, digits and underscores, and unique within the instantiation
// (GoogleTest refuses the suite otherwise).
struct CaseName {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const
    {
        return info.param.name;
    }
};
