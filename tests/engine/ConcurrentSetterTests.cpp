#include "TransientEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

// Parameter setters run on whichever thread changes a parameter while the audio thread keeps
// processing. Built with ThreadSanitizer in CI, this must report no data race.
TEST (ConcurrentSetters, RaceFreeWithProcessing)
{
    kestrova::TransientEngine engine;
    engine.setUp (48000.0f);

    std::atomic<bool> done { false };

    std::thread setter ([&] {
        for (int i = 0; ! done.load(); ++i)
        {
            const auto step = static_cast<float> (i % 17);
            engine.setAmounts (step, 16.0f - step, step * 0.5f);
            engine.setCrossovers (30.0f + 10.0f * step, 1000.0f + 50.0f * step);
            engine.setThreshold (kestrova::thresholdForSensitivity (static_cast<float> (i % 12)));
        }
    });

    float sum = 0.0f;
    for (int i = 0; i < 200000; ++i)
    {
        float l, r;
        engine.processSample ((i % 4800) < 100 ? 0.9f : 0.01f, 0.0f, l, r);
        sum += l + engine.lowSplitCoeff.load (std::memory_order_relaxed);
    }

    done = true;
    setter.join();
    EXPECT_TRUE (std::isfinite (sum));
}
