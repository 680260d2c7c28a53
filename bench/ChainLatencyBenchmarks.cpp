// The latency of each loop-carried chain of the block path, on this CPU, in core cycles: one
// step of a recursion as the block path's AVX builds compile it, run as a dependent chain in
// inline assembly, so that nothing but the chain is timed. The clock comes from a chain of
// integer additions, one cycle each on every x86-64 CPU of the last twenty years. The longest
// chain is the lowest time per frame that any schedule of the block path's operations can reach;
// bench/README.md puts the figures together.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#if defined(__x86_64__)
 #include <immintrin.h>

namespace
{
constexpr long stepsPerRound = 1 << 12;
using Clock = std::chrono::steady_clock;

// The fastest of many short rounds: the machine's other work only ever slows a round down.
template <typename Chain>
double fastestNanosecondsPerStep (Chain chain, long stepsPerStep)
{
    double best = 1.0e9;
    for (int round = 0; round < 200; ++round)
    {
        const auto start = Clock::now();
        chain (stepsPerRound);
        const std::chrono::duration<double, std::nano> spent = Clock::now() - start;
        best = std::min (best, spent.count() / (double) (stepsPerRound * stepsPerStep));
    }
    return best;
}

// Core clock period in nanoseconds: the fastest of many rounds of dependent one-cycle additions.
__attribute__ ((noinline)) void addChain (long steps)
{
    long x = 0;
    for (long i = 0; i < steps; ++i)
        asm volatile ("add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0" : "+r"(x));
}

double nanosecondsPerCycle()
{
    static const double period = fastestNanosecondsPerStep (addChain, 4);
    return period;
}

// Runs `chain` (a function doing `steps` dependent steps) and reports its cycles per step.
template <typename Chain>
void timeChain (benchmark::State& state, Chain chain)
{
    if (! __builtin_cpu_supports ("avx2"))
    {
        state.SkipWithError ("needs AVX2");
        return;
    }

    double fastest = 1.0e9;
    for (auto _ : state)
        fastest = std::min (fastest, fastestNanosecondsPerStep (chain, 1));

    state.counters["cycles_per_step"] = fastest / nanosecondsPerCycle();
    state.counters["ns_per_cycle"] = nanosecondsPerCycle();
}

// A crossover lowpass pair: state = narrow (keep * state + drive), widened again for the next step.
__attribute__ ((target ("avx2"), noinline)) void crossoverPair (long steps)
{
    __m128d state = _mm_set1_pd (0.5), keep = _mm_set1_pd (0.99), drive = _mm_set1_pd (0.001);
    for (long i = 0; i < steps; ++i)
        asm volatile ("vmulpd %1, %0, %0\n\t"
                      "vaddpd %2, %0, %0\n\t"
                      "vcvtpd2ps %0, %0\n\t"
                      "vcvtps2pd %0, %0"
                      : "+x"(state)
                      : "x"(keep), "x"(drive));
    asm volatile ("" : : "x"(state)); // keeps the chain, with its state in a register
}

// The peak followers, two lanes per register: the crossover's steps and the larger of the
// rounded candidate and the level.
__attribute__ ((target ("avx2"), noinline)) void peakFollowerPair (long steps)
{
    __m128d state = _mm_set1_pd (0.5), keep = _mm_set1_pd (0.99), drive = _mm_set1_pd (0.001);
    const __m128 level = _mm_set1_ps (-3.0f);
    for (long i = 0; i < steps; ++i)
        asm volatile ("vmulpd %1, %0, %0\n\t"
                      "vaddpd %2, %0, %0\n\t"
                      "vcvtpd2ps %0, %0\n\t"
                      "vmaxps %3, %0, %0\n\t"
                      "vcvtps2pd %0, %0"
                      : "+x"(state)
                      : "x"(keep), "x"(drive), "x"(level));
    asm volatile ("" : : "x"(state)); // keeps the chain, with its state in a register
}

// The same with the three bands in one register of four doubles, as the AVX builds run them:
// the conversions cross the halves of the 256-bit register.
__attribute__ ((target ("avx2"), noinline)) void peakFollowerQuad (long steps)
{
    __m256d state = _mm256_set1_pd (0.5), keep = _mm256_set1_pd (0.99), drive = _mm256_set1_pd (0.001);
    const __m128 level = _mm_set1_ps (-3.0f);
    for (long i = 0; i < steps; ++i)
        asm volatile ("vmulpd %1, %0, %0\n\t"
                      "vaddpd %2, %0, %0\n\t"
                      "vcvtpd2ps %0, %%xmm15\n\t"
                      "vmaxps %3, %%xmm15, %%xmm15\n\t"
                      "vcvtps2pd %%xmm15, %0"
                      : "+x"(state)
                      : "x"(keep), "x"(drive), "x"(level)
                      : "xmm15");
    asm volatile ("" : : "x"(state)); // keeps the chain, with its state in a register
}

// The gain smoothing, four lanes: both updates, the chosen one rounded. The choice itself (a
// comparison with the rounded gain) runs beside the updates and is shorter.
__attribute__ ((target ("avx2"), noinline)) void gainQuad (long steps)
{
    __m256d state = _mm256_set1_pd (0.5), keep = _mm256_set1_pd (0.99), drive = _mm256_set1_pd (0.001);
    const __m256d choice = _mm256_castsi256_pd (_mm256_set1_epi64x (-1));
    for (long i = 0; i < steps; ++i)
        asm volatile ("vmulpd %1, %0, %%ymm14\n\t"
                      "vaddpd %2, %%ymm14, %%ymm14\n\t"
                      "vblendvpd %3, %%ymm14, %0, %0\n\t"
                      "vcvtpd2ps %0, %%xmm15\n\t"
                      "vcvtps2pd %%xmm15, %0"
                      : "+x"(state)
                      : "x"(keep), "x"(drive), "x"(choice)
                      : "xmm14", "xmm15");
    asm volatile ("" : : "x"(state)); // keeps the chain, with its state in a register
}
} // namespace

BENCHMARK_CAPTURE (timeChain, crossover_pair, crossoverPair);
BENCHMARK_CAPTURE (timeChain, peak_follower_pair, peakFollowerPair);
BENCHMARK_CAPTURE (timeChain, peak_follower_quad, peakFollowerQuad);
BENCHMARK_CAPTURE (timeChain, gain_quad, gainQuad);
#endif

BENCHMARK_MAIN();
