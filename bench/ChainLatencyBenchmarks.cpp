// The latency of each loop-carried chain of the block path, on this CPU, in core cycles: one
// step of a recursion as the block path's AVX builds compile it, run as a dependent chain in
// inline assembly, so that nothing but the chain is timed. The clock comes from a chain of
// integer additions, one cycle each on every x86-64 CPU of the last twenty years. The longest
// chain is the lowest time per frame that any schedule of the block path's operations can reach.
// Beside them, the throughput of the steps' instructions when nothing waits for anything: how
// many cycles a frame's work takes however it is scheduled. bench/README.md puts the figures
// together.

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

// Runs `work` (a function doing `steps` rounds of `perRound` timed units: dependent steps of a
// chain, or independent instructions) and reports the cycles that one unit costs as `counter`.
template <typename Work>
void timeInCycles (benchmark::State& state, Work work, long perRound, const char* counter)
{
    if (! __builtin_cpu_supports ("avx2"))
    {
        state.SkipWithError ("needs AVX2");
        return;
    }

    double fastest = 1.0e9;
    for (auto _ : state)
        fastest = std::min (fastest, fastestNanosecondsPerStep (work, perRound));

    state.counters[counter] = fastest / nanosecondsPerCycle();
    state.counters["ns_per_cycle"] = nanosecondsPerCycle();
}

// Runs `chain` (a function doing `steps` dependent steps) and reports its cycles per step.
template <typename Chain>
void timeChain (benchmark::State& state, Chain chain)
{
    timeInCycles (state, chain, 1, "cycles_per_step");
}

// Runs `work` (a function doing `steps` rounds of four independent instructions) and reports
// the cycles that one instruction costs when many are in flight.
template <typename Work>
void timeThroughput (benchmark::State& state, Work work)
{
    timeInCycles (state, work, 4, "cycles_per_instruction");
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

// The gain smoothing, four lanes: the release update rounded, then per lane either it or the
// target (moving away from unity the gain is the target itself), widened again. The choice (a
// comparison with the rounded gain) runs beside the update and is shorter.
__attribute__ ((target ("avx2"), noinline)) void gainQuad (long steps)
{
    __m256d state = _mm256_set1_pd (0.5), keep = _mm256_set1_pd (0.99), drive = _mm256_set1_pd (0.001);
    const __m128 away = _mm_setzero_ps(), target = _mm_set1_ps (-3.0f);
    for (long i = 0; i < steps; ++i)
        asm volatile ("vmulpd %1, %0, %%ymm14\n\t"
                      "vaddpd %2, %%ymm14, %%ymm14\n\t"
                      "vcvtpd2ps %%ymm14, %%xmm15\n\t"
                      "vblendvps %3, %4, %%xmm15, %%xmm15\n\t"
                      "vcvtps2pd %%xmm15, %0"
                      : "+x"(state)
                      : "x"(keep), "x"(drive), "x"(away), "x"(target)
                      : "xmm14", "xmm15");
    asm volatile ("" : : "x"(state)); // keeps the chain, with its state in a register
}

// Four of one instruction, each writing its own register from one that never changes, so that
// none waits for another; `from` and `to` name the registers' widths.
#define KESTROVA_FOUR_INDEPENDENT(instruction, from, to)                                             \
    for (long i = 0; i < steps; ++i)                                                                \
        asm volatile (instruction " %%" from "0, %%" to "1\n\t" instruction " %%" from "0, %%" to "2\n\t"  \
                      instruction " %%" from "0, %%" to "3\n\t" instruction " %%" from "0, %%" to "4"        \
                      :                                                                             \
                      :                                                                             \
                      : "xmm1", "xmm2", "xmm3", "xmm4")

// Widening two floats to two doubles, within 128 bits.
__attribute__ ((target ("avx2"), noinline)) void widenPairs (long steps)
{
    KESTROVA_FOUR_INDEPENDENT ("vcvtps2pd", "xmm", "xmm");
}

// Widening four floats to four doubles: the result crosses the halves of a 256-bit register.
__attribute__ ((target ("avx2"), noinline)) void widenQuads (long steps)
{
    KESTROVA_FOUR_INDEPENDENT ("vcvtps2pd", "xmm", "ymm");
}

// Rounding four doubles to four floats.
__attribute__ ((target ("avx2"), noinline)) void narrowQuads (long steps)
{
    KESTROVA_FOUR_INDEPENDENT ("vcvtpd2ps", "ymm", "xmm");
}

// Multiplications and additions of four doubles, two each.
__attribute__ ((target ("avx2"), noinline)) void multipliesAndAdds (long steps)
{
    for (long i = 0; i < steps; ++i)
        asm volatile ("vmulpd %%ymm0, %%ymm0, %%ymm1\n\tvaddpd %%ymm0, %%ymm0, %%ymm2\n\t"
                      "vmulpd %%ymm0, %%ymm0, %%ymm3\n\tvaddpd %%ymm0, %%ymm0, %%ymm4"
                      :
                      :
                      : "xmm1", "xmm2", "xmm3", "xmm4");
}

// One recursion step's mix of four lanes: widen, multiply, round, add.
__attribute__ ((target ("avx2"), noinline)) void recursionMix (long steps)
{
    for (long i = 0; i < steps; ++i)
        asm volatile ("vcvtps2pd %%xmm0, %%ymm1\n\tvmulpd %%ymm0, %%ymm0, %%ymm2\n\t"
                      "vcvtpd2ps %%ymm0, %%xmm3\n\tvaddpd %%ymm0, %%ymm0, %%ymm4"
                      :
                      :
                      : "xmm1", "xmm2", "xmm3", "xmm4");
}
// One frame of the AVX-512 block path's recursion loop, without its loads and stores: both
// channels' crossover pairs, the peak followers in two pairs, the smooth followers and the gains
// four lanes wide, with the loop's shuffles, comparisons and choices. `copies` independent copies
// of all the memories run side by side: one copy waits on its chains; two keep the pipes busy,
// so their time per copy is what a frame's instructions cost however they are scheduled.
struct RecursionMemories
{
    __m128d crossover[2], peak[2];
    __m256d smooth, gain;
    __m128 gainNarrow;
};

template <int copies>
__attribute__ ((target ("avx512f,avx512vl"), noinline)) void recursionFrames (long steps)
{
    RecursionMemories m[copies];
    for (auto& memories : m)
        memories = { { _mm_set1_pd (0.1), _mm_set1_pd (0.2) }, { _mm_set1_pd (-3.0), _mm_set1_pd (-4.0) },
                     _mm256_set1_pd (-3.5), _mm256_set1_pd (0.5), _mm_set1_ps (0.5f) };
    const __m128 c = _mm_setr_ps (0.03f, 0.4f, 0.0f, 0.0f), r = _mm_set1_ps (0.001f), q = _mm_set1_ps (0.002f);
    const __m128 threshold = _mm_set1_ps (1.0f), boosting = _mm_castsi128_ps (_mm_set1_epi32 (-1));
    const __m128d keepC = _mm_set1_pd (0.97), keepR = _mm_set1_pd (0.999);
    const __m256d keepQ = _mm256_set1_pd (0.998);
    __m128 inputs[copies], levels[copies], targets[copies];
    for (int k = 0; k < copies; ++k)
    {
        inputs[k] = _mm_set1_ps (0.25f);
        levels[k] = _mm_setr_ps (-3.0f, -4.0f, -5.0f, 0.0f);
        targets[k] = _mm_setzero_ps();
    }

    for (long i = 0; i < steps; ++i)
    {
 #pragma GCC unroll 2
        for (int k = 0; k < copies; ++k)
        {
            // What the loop loads from memory each frame: opaque, so that nothing is hoisted or shared.
            asm volatile ("" : "+x"(inputs[k]), "+x"(levels[k]), "+x"(targets[k]));
            auto& memories = m[k];
            const __m128 input = inputs[k], level = levels[k], target = targets[k];

            for (auto& crossover : memories.crossover)
            {
                const __m128 lowpassed = _mm_cvtpd_ps (_mm_add_pd (_mm_mul_pd (keepC, crossover), _mm_cvtps_pd (_mm_mul_ps (c, input))));
                crossover = _mm_cvtps_pd (lowpassed);
                asm volatile ("" : : "x"(lowpassed));
            }

            const __m128 upperLevel = _mm_movehl_ps (level, level);
            const __m128 lowerPeaks = _mm_max_ps (_mm_cvtpd_ps (_mm_add_pd (_mm_mul_pd (keepR, memories.peak[0]), _mm_cvtps_pd (_mm_mul_ps (r, level)))), level);
            const __m128 upperPeaks = _mm_max_ps (_mm_cvtpd_ps (_mm_add_pd (_mm_mul_pd (keepR, memories.peak[1]), _mm_cvtps_pd (_mm_mul_ps (r, upperLevel)))), upperLevel);
            memories.peak[0] = _mm_cvtps_pd (lowerPeaks);
            memories.peak[1] = _mm_cvtps_pd (upperPeaks);
            const __m128 peaks = _mm_movelh_ps (lowerPeaks, upperPeaks);

            const __m128 smooths = _mm256_cvtpd_ps (_mm256_add_pd (_mm256_mul_pd (keepQ, memories.smooth), _mm256_cvtps_pd (_mm_mul_ps (q, peaks))));
            memories.smooth = _mm256_cvtps_pd (smooths);
            const __m128 t = _mm_add_ps (_mm_sub_ps (threshold, peaks), smooths);
            asm volatile ("" : : "x"(t));

            const __m128 rise = _mm_cmpgt_ps (target, memories.gainNarrow), fall = _mm_cmplt_ps (target, memories.gainNarrow);
            const __m128 away = _mm_or_ps (_mm_and_ps (boosting, rise), _mm_andnot_ps (boosting, fall));
            const __m128 released = _mm256_cvtpd_ps (_mm256_add_pd (_mm256_mul_pd (keepQ, memories.gain), _mm256_cvtps_pd (_mm_mul_ps (q, target))));
            memories.gainNarrow = _mm_blendv_ps (released, target, away);
            memories.gain = _mm256_cvtps_pd (memories.gainNarrow);
        }
    }
    for (auto& memories : m)
        asm volatile ("" : : "x"(memories.crossover[0]), "x"(memories.crossover[1]), "x"(memories.peak[0]),
                      "x"(memories.peak[1]), "x"(memories.smooth), "x"(memories.gain));
}

// Cycles per frame of the recursions' instructions, one copy or two side by side (per copy).
template <int copies>
void timeRecursionFrames (benchmark::State& state)
{
    if (! __builtin_cpu_supports ("avx512f") || ! __builtin_cpu_supports ("avx512vl"))
    {
        state.SkipWithError ("needs AVX-512");
        return;
    }
    timeInCycles (state, recursionFrames<copies>, copies, "cycles_per_frame");
}
} // namespace

BENCHMARK_TEMPLATE (timeRecursionFrames, 1)->Name ("recursion_frame/chained");
BENCHMARK_TEMPLATE (timeRecursionFrames, 2)->Name ("recursion_frame/pipes");
BENCHMARK_CAPTURE (timeThroughput, widen_pairs, widenPairs);
BENCHMARK_CAPTURE (timeThroughput, widen_quads, widenQuads);
BENCHMARK_CAPTURE (timeThroughput, narrow_quads, narrowQuads);
BENCHMARK_CAPTURE (timeThroughput, multiplies_and_adds, multipliesAndAdds);
BENCHMARK_CAPTURE (timeThroughput, recursion_mix, recursionMix);
BENCHMARK_CAPTURE (timeChain, crossover_pair, crossoverPair);
BENCHMARK_CAPTURE (timeChain, peak_follower_pair, peakFollowerPair);
BENCHMARK_CAPTURE (timeChain, peak_follower_quad, peakFollowerQuad);
BENCHMARK_CAPTURE (timeChain, gain_quad, gainQuad);
#endif

BENCHMARK_MAIN();
