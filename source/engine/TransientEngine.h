#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace kestrova
{

// Detector thresholds selected by the Sensitivity index, least sensitive first.
// Each entry is an excess of the peak follower over the smooth follower, in natural-log units.
inline constexpr std::array<float, 12> sensitivityThresholds { 10.0f, 5.0f, 2.5f, 1.0f, 0.5f, 0.25f,
                                                               0.18f, 0.12f, 0.1f, 0.07f, 0.04f, 0.01f };

// One-pole coefficient for a half-life of `seconds`: 1 - 2^(-1 / (sampleRate * seconds)),
// evaluated in double precision; a half-life of 0 gives exactly 1.
float halfLifeCoefficient (float sampleRate, float seconds);

// Largest amount by which a band's linear gain may exceed 1 for an amount in dB: 10^(dB/20) - 1.
float amountFactorForDecibels (float decibels);

// Half-life of a crossover lowpass at `hz`: one eighth of the period.
float crossoverHalfLife (float hz);

// Threshold for a Sensitivity value; the index is truncated and kept inside the table.
float thresholdForSensitivity (float sensitivity);

// Detector and gain state of one band. Fields written by the parameter setters are atomic
// because a setter may run on another thread while the audio thread reads them; relaxed
// order is enough since each is an independent 32-bit value read once per sample.
struct BandDetector
{
    std::atomic<float> threshold { 0.0f };
    float kneeWidth = 0.0f;
    float kneePower = 1.0f;
    std::atomic<float> amountFactor { 0.0f };

    float attackTime = 0.0f;
    float attackCoeff = 1.0f;
    float peakReleaseTime = 0.0f;
    float peakReleaseCoeff = 1.0f;
    float smoothTime = 0.0f;
    float smoothCoeff = 1.0f;

    float peak = -1000.0f;
    float smooth = 0.0f;
    float gainLog = 0.0f;
};

// One sample of a band's detector: follows the louder channel's log level, turns the peak's
// excess over the smooth level into a target gain through the soft knee, smooths the gain and
// returns it as a linear factor of at least 1. `weight` is the start-up averaging floor.
float processBandDetector (BandDetector& band, float s0, float s1, float weight);

// Three-band transient shaper: two parallel one-pole lowpasses split the signal, each band's
// detector lifts that band's gain on attacks, and the weighted bands are summed again.
class TransientEngine
{
public:
    enum Band { low, mid, high };

    // Stores the rate, clears every memory, restarts start-up averaging and computes all
    // coefficients from provisional values; the owner applies its parameters right after.
    void setUp (float newSampleRate);

    // Clears every memory and restarts start-up averaging, keeping the rate, the coefficients and
    // the parameters: what follows sounds as after setUp with the same parameters. Runs on the
    // audio thread, between two calls that process.
    void reset();

    // What processing carries from one frame to the next. With the same coefficients, equal
    // memories give the same output for the same input; memories that a run of silence leaves
    // as they were stay so for every silent frame that follows, whose output is silence.
    struct Memories
    {
        float lowSplit[2], highSplit[2];
        float peak[3], smooth[3], gainLog[3];
        std::uint32_t warmupCount;
        float warmupWeight;

        // Bit for bit, so that a zero's sign counts too.
        bool operator== (const Memories& other) const;
    };
    Memories memories() const;

    // The three setters may run on any thread while processSample runs; they touch no memory.
    void setAmounts (float lowDb, float midDb, float highDb);
    void setThreshold (float value);
    void setCrossovers (float lowHz, float highHz);

    // One band's amount or one crossover alone: automation moves one parameter at a time, and each
    // value costs a power function.
    void setAmount (Band band, float decibels);
    void setLowCrossover (float hz);
    void setHighCrossover (float hz);

    // The reference: one stereo frame, every step rounded exactly as the algorithm defines it.
    // A NaN or infinite input sample is read as 0, so that no memory ever becomes non-finite.
    void processSample (float inLeft, float inRight, float& outLeft, float& outRight);

    // The same processing for a run of frames, a chunk at a time: the follower and gain
    // recursions sample by sample as processSample does them, the logarithms and exponentials
    // many samples at once. Each output is within 1e-6 x max(1, |reference|) of processSample's
    // and does not depend on how the frames are split into calls. A null inRight means silence
    // on the right input, a null outRight that the right output is not wanted. Outputs may be
    // the inputs' memory. Parameter changes are read once per chunk. It runs the widest build
    // of the block path that the CPU has (baseline x86-64, AVX2, AVX-512; elsewhere the portable
    // vector build, NEON on arm64), all bit-identical.
    // A NaN or infinite input sample is read as 0, as processSample reads it.
    void processBlock (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numFrames);

    // Frames that processBlock computes together; its scratch lives on the stack.
    static constexpr int blockChunk = 64;

    // Read by setCrossovers, which may run on another thread than setUp.
    std::atomic<float> sampleRate { 48000.0f };

    std::atomic<float> lowSplitTime { 0.0f };
    std::atomic<float> lowSplitCoeff { 1.0f };
    std::atomic<float> highSplitTime { 0.0f };
    std::atomic<float> highSplitCoeff { 1.0f };
    float lowSplitState[2] {};
    float highSplitState[2] {};

    std::array<BandDetector, 3> bands;

    std::uint32_t warmupCount = 1;
    std::uint32_t warmupLimit = 0;
    float warmupWeight = 1.0f;
};

} // namespace kestrova
