#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kestrova
{

// Parameter IDs, in layout order. They are stored in saved projects and hosts derive their
// parameter identifiers from them, so they never change.
namespace parameterIds
{
inline constexpr const char* bassAmount = "10b_companddBIn";
inline constexpr const char* lowCrossover = "xo_freqSplit1";
inline constexpr const char* midAmount = "11m_companddBIn";
inline constexpr const char* highCrossover = "xo_freqSplit2";
inline constexpr const char* trebleAmount = "12t_companddBIn";
inline constexpr const char* sensitivity = "13floor";

inline constexpr std::array<const char*, 6> all { bassAmount, lowCrossover, midAmount,
                                                  highCrossover, trebleAmount, sensitivity };
} // namespace parameterIds

// The band, or the pair of bands, that each parameter belongs to, in layout order; empty for
// Sensitivity, which serves every band. Hosts that group parameters show it, and the crossovers'
// accessible names carry it, so that the two parameters named "Crossover" can be told apart.
inline constexpr std::array<const char*, 6> parameterBands { "Bass", "Bass to Mids", "Mids",
                                                             "Mids to Treble", "Treble", "" };

// The six float parameters, each snapping to its interval, in the order hosts see them.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

} // namespace kestrova
