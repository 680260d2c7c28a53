#pragma once

#include "../engine/TransientEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace kestrova
{

class GuardedFloatParameter;

// The plug-in instance a host creates: buses, parameters, saved state and the audio callback
// around one TransientEngine.
class VexalProcessor : public juce::AudioProcessor,
                       public juce::AudioProcessorValueTreeState::Listener
{
public:
    VexalProcessor();
    ~VexalProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Last value of each parameter in its own range. Written by parameterChanged on whichever
    // thread changed the parameter, read by prepareToPlay on the audio thread.
    std::atomic<float> bassAmount { 0.0f };
    std::atomic<float> lowCrossover { 200.0f };
    std::atomic<float> midAmount { 0.0f };
    std::atomic<float> highCrossover { 3000.0f };
    std::atomic<float> trebleAmount { 0.0f };
    std::atomic<float> sensitivity { 5.0f };

    juce::AudioProcessorValueTreeState parameters;

    // Channels the audio callback reads and writes; set by prepareToPlay on the audio thread.
    int activeInputs = 0;
    int activeOutputs = 0;

    TransientEngine engine;

private:
    void applyAmounts();
    void applyCrossovers();
    void applySensitivity();
    void reportEveryValueToLv2Host();
    void releaseHeldMends() noexcept;

    // The parameters, for the audio callback to send the NaN mends they hold back.
    std::vector<GuardedFloatParameter*> guardedParameters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VexalProcessor)
};

} // namespace kestrova
