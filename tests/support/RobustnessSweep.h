#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>

/** One way to run the robustness sweeps: hostile, malformed or random inputs fed
    one after another to the host state, the preset loader, the parameters or a
    block of audio, each judged on its own. */
namespace tarnwell::test
{
/** Seconds a step of a sweep may take. */
using SweepLimit = std::chrono::duration<double>;

/** What a sweep case is called in failure messages: its `what` where it has
    one, else the value itself where it prints, else its position. */
template <typename Case>
std::string sweepCaseName (const Case& c, size_t position)
{
    if constexpr (requires { std::string (c.what); })
        return std::string (c.what);
    else if constexpr (std::is_arithmetic_v<Case>)
        return ::testing::PrintToString (c);
    else
        return "case " + std::to_string (position);
}

/** Feeds every case to `run (case, timed)` in order. Each runs under a trace
    that names the case, so every expectation of `run` says which input it was.
    What `run` passes to `timed` (the feeding of the input, not the making of a
    fresh instrument nor the checks) is timed: a step slower than `limit`
    fails. A case whose run fails fatally ends its own turn only. */
template <typename Cases, typename Run>
void sweepInputs (const Cases& cases, Run&& run, std::optional<SweepLimit> limit = std::nullopt)
{
    size_t position = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (sweepCaseName (c, position++));

        const auto timed = [&limit] (const std::function<void()>& step)
        {
            const auto start = std::chrono::steady_clock::now();
            step();
            const SweepLimit elapsed = std::chrono::steady_clock::now() - start;
            if (limit.has_value())
            {
                EXPECT_LT (elapsed.count(), limit->count()) << "seconds for one step";
            }
        };
        run (c, timed);
    }
}
} // namespace tarnwell::test
