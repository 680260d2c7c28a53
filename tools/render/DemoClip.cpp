/*
 * Synthesises the demo drum loop in double precision. Each hit of a fixed pattern is added into
 * the left and right arrays from its start until 1.5 s have passed or the loop ends. The whole mix
 * is then scaled so that its louder channel peaks at -12 dBFS and is copied into a float buffer.
 * All voices draw from one Noise generator in pattern order, so the result depends on that order
 * and is identical on every call at a given sample rate.
 */
#include "DemoClip.h"

#include <cmath>
#include <cstdint>

namespace kestrova
{
namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr double secondsPerEighth = 0.25;
constexpr int eighthsPerLoop = 16;

// A fixed-seed xorshift generator, so that the clip is the same on every platform.
class Noise
{
public:
    explicit Noise (std::uint32_t seed) : state (seed) {}

    double next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Maps the 32-bit state, 0 to 4294967295, onto roughly -1 to 1 by dividing by half that
        // range and subtracting 1.
        return static_cast<double> (state) / 2147483647.5 - 1.0;
    }

private:
    std::uint32_t state;
};

struct Voice
{
    double left = 0.0, right = 0.0;
};

// A falling sine from 160 Hz to 45 Hz with a short click on top.
Voice kickVoice (double t, Noise& noise)
{
    // The phase is the integral of a frequency of 45 + 115·exp(-t/0.03) Hz. That gives 160 Hz at t
    // = 0, about 87 Hz after 30 ms, and settles towards 45 Hz.
    const auto phase = twoPi * (45.0 * t + 115.0 * 0.03 * (1.0 - std::exp (-t / 0.03)));
    const auto body = std::sin (phase) * std::exp (-t / 0.18);
    const auto click = noise.next() * std::exp (-t / 0.002) * 0.5;
    const auto value = body + click;
    return { value, value };
}

// Two drum-head tones and a burst of noise, the noise different in each channel.
Voice snareVoice (double t, Noise& noise)
{
    const auto tone = (std::sin (twoPi * 185.0 * t) + 0.6 * std::sin (twoPi * 330.0 * t)) * std::exp (-t / 0.06) * 0.5;
    const auto decay = std::exp (-t / 0.12) * 0.8;
    return { tone + noise.next() * decay, tone + noise.next() * decay };
}

// Noise through a first difference (a gentle highpass), placed a little to the right.
Voice hatVoice (double t, double decaySeconds, Noise& noise, double& previous)
{
    const auto white = noise.next();
    const auto value = (white - previous) * 0.5 * std::exp (-t / decaySeconds) * 0.7;
    previous = white;
    // The left channel is 0.7 of the right, which places the hat to the right.
    return { value * 0.7, value };
}

struct Hit
{
    int eighth;
    enum Kind { kick, snare, closedHat, openHat } kind;
};

// Positions are eighth notes within the 16-eighth loop; at 0.25 s per eighth the loop lasts 4 s.
constexpr Hit pattern[] {
    { 0, Hit::kick }, { 4, Hit::kick }, { 5, Hit::kick }, { 8, Hit::kick }, { 11, Hit::kick }, { 12, Hit::kick },
    { 2, Hit::snare }, { 6, Hit::snare }, { 10, Hit::snare }, { 14, Hit::snare }, { 15, Hit::snare },
    { 0, Hit::closedHat }, { 1, Hit::closedHat }, { 2, Hit::closedHat }, { 3, Hit::closedHat },
    { 4, Hit::closedHat }, { 5, Hit::closedHat }, { 6, Hit::closedHat }, { 7, Hit::openHat },
    { 8, Hit::closedHat }, { 9, Hit::closedHat }, { 10, Hit::closedHat }, { 11, Hit::closedHat },
    { 12, Hit::closedHat }, { 13, Hit::closedHat }, { 14, Hit::closedHat }, { 15, Hit::openHat },
};
} // namespace

juce::AudioBuffer<float> makeDemoClip (double sampleRate)
{
    // At 48000 Hz this gives 48000 × 0.25 × 16 = 192000 samples.
    const auto length = static_cast<int> (sampleRate * secondsPerEighth * eighthsPerLoop);
    std::vector<double> left (static_cast<size_t> (length)), right (static_cast<size_t> (length));
    Noise noise (0x4b657374u);

    for (const auto& hit : pattern)
    {
        // For example, eighth 4 at 48000 Hz starts at sample 48000, and the grace note's offset
        // adds 0.5 × 0.25 × 48000 = 6000 samples.
        const auto start = static_cast<int> (hit.eighth * secondsPerEighth * sampleRate);
        // The last snare of the loop is a quieter grace note half an eighth later.
        const auto offset = hit.kind == Hit::snare && hit.eighth == 15 ? static_cast<int> (0.5 * secondsPerEighth * sampleRate) : 0;
        const auto level = hit.kind == Hit::snare && hit.eighth == 15 ? 0.4 : 1.0;
        // Reset for each hit so that a hat's first-difference filter starts from zero instead of
        // from the previous hat's last noise value.
        double previousHatNoise = 0.0;

        for (int i = start + offset; i < length; ++i)
        {
            const auto t = (i - start - offset) / sampleRate;
            Voice voice;

            switch (hit.kind)
            {
                case Hit::kick:      voice = kickVoice (t, noise); break;
                case Hit::snare:     voice = snareVoice (t, noise); break;
                case Hit::closedHat: voice = hatVoice (t, 0.025, noise, previousHatNoise); break;
                case Hit::openHat:   voice = hatVoice (t, 0.15, noise, previousHatNoise); break;
            }

            left[static_cast<size_t> (i)] += voice.left * level;
            right[static_cast<size_t> (i)] += voice.right * level;

            // A hit sounds for at most about 1.5 s and is cut off at the end of the loop rather
            // than wrapping round to its start.
            if (t > 1.5)
                break;
        }
    }

    double peak = 0.0;

    for (size_t i = 0; i < left.size(); ++i)
        peak = std::max ({ peak, std::abs (left[i]), std::abs (right[i]) });

    // Both channels get the same gain, so their balance is kept; a raw peak of 2.0, for example,
    // gives a gain of about 0.126.
    const auto gain = juce::Decibels::decibelsToGain (-12.0) / peak;
    juce::AudioBuffer<float> clip (2, length);

    for (int i = 0; i < length; ++i)
    {
        clip.setSample (0, i, static_cast<float> (left[static_cast<size_t> (i)] * gain));
        clip.setSample (1, i, static_cast<float> (right[static_cast<size_t> (i)] * gain));
    }

    return clip;
}

} // namespace kestrova
