#pragma once

#include "../support/BuildPaths.h"
#include "PluginLoading.h"

#include <gtest/gtest.h>

namespace kestrova
{

inline constexpr double testSampleRate = 48000.0;
inline constexpr int testBlockSize = 256;

// An instance of the built VST3 bundle, created through JUCE's VST3 hosting as a host does.
inline std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin()
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = loadPlugin (format, kestrova::build::vst3Bundle, testSampleRate, testBlockSize, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

} // namespace kestrova
