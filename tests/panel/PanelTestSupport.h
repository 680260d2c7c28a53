#pragma once

#include "support/EventLoop.h"
#include "support/MessageLoop.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace kestrova::test
{

// Serves the message thread until no message is waiting, so that everything posted so far (such
// as asynchronous updates) has been delivered.
inline void waitUntilIdle()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

// A processor that only carries parameters, for parameter kinds the plug-in itself lacks.
class TestProcessor : public juce::AudioProcessor
{
public:
    TestProcessor() = default;

    template <typename Parameter>
    Parameter& add (std::unique_ptr<Parameter> parameter)
    {
        auto& result = *parameter;
        addParameter (parameter.release());
        return result;
    }

    const juce::String getName() const override { return "Test"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

// The smallest editor a row can belong to.
class TestEditor : public juce::AudioProcessorEditor
{
public:
    explicit TestEditor (juce::AudioProcessor& processorToEdit) : juce::AudioProcessorEditor (processorToEdit) {}
};

// A parameter that reports whatever a test tells it to: kind, steps, value strings, name, text.
class TestParameter : public juce::AudioProcessorParameter
{
public:
    struct Setup
    {
        bool boolean = false;
        int numSteps = juce::AudioProcessor::getDefaultNumParameterSteps();
        juce::StringArray valueStrings;
        float value = 0.0f;
        // The text for every value; empty means the framework's default.
        juce::String fixedText;
    };

    explicit TestParameter (Setup s) : setup (std::move (s)), value (setup.value) {}

    float getValue() const override { return value; }
    void setValue (float newValue) override { value = newValue; }
    float getDefaultValue() const override { return 0.0f; }
    juce::String getName (int) const override { return name; }
    juce::String getLabel() const override { return {}; }
    int getNumSteps() const override { return setup.numSteps; }
    bool isBoolean() const override { return setup.boolean; }
    juce::StringArray getAllValueStrings() const override { return setup.valueStrings; }

    juce::String getText (float normalised, int length) const override
    {
        return setup.fixedText.isEmpty() ? juce::AudioProcessorParameter::getText (normalised, length) : setup.fixedText;
    }

    float getValueForText (const juce::String& text) const override { return text.getFloatValue(); }

    juce::String name { "Test" };

private:
    const Setup setup;
    std::atomic<float> value;
};

// Listens to a parameter the way a host does and writes down what it hears: "B" for a gesture's
// begin, "E" for its end, "V" for a value.
class HostRecorder : private juce::AudioProcessorParameter::Listener
{
public:
    explicit HostRecorder (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~HostRecorder() override { parameter.removeListener (this); }

    juce::String events;
    std::vector<float> values;

private:
    void parameterValueChanged (int, float newValue) override
    {
        events << "V";
        values.push_back (newValue);
    }

    void parameterGestureChanged (int, bool starting) override { events << (starting ? "B" : "E"); }

    juce::AudioProcessorParameter& parameter;
};

// The first component of type T among `parent`'s descendants, depth first.
template <typename T>
T* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* match = dynamic_cast<T*> (child))
            return match;

        if (auto* match = findChild<T> (*child))
            return match;
    }

    return nullptr;
}

// Puts a component in a window of its own under a window manager and drives it with mouse events
// that enter through the window, as the windowing system's would.
class OnScreen
{
public:
    explicit OnScreen (juce::Component& c) : component (c)
    {
        component.setTopLeftPosition (40, 40);
        component.addToDesktop (0);
        component.setVisible (true);
    }

    ~OnScreen() { component.removeFromDesktop(); }

    // Shown and active, as a plug-in window is while the user works in it (a popup menu closes
    // itself when no window of the process is active).
    bool isReady()
    {
        if (! waitUntil ([this] { return component.isShowing(); }))
            return false;

        component.toFront (true);
        return waitUntil ([] { return juce::Process::isForegroundProcess(); });
    }

    void mouse (juce::Component& target, juce::Point<float> localPosition, juce::ModifierKeys mods)
    {
        auto* peer = component.getPeer();
        const auto position = component.getLocalPoint (&target, localPosition);

        // Presses far apart in time, so that two tests' clicks never make a double click.
        eventTime += mods.isAnyMouseButtonDown() && ! buttonDown ? 1000 : 10;
        buttonDown = mods.isAnyMouseButtonDown();

        // The windowing system's path updates the keyboard modifiers before passing the event on.
        juce::ModifierKeys::currentModifiers = mods;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                eventTime);
    }

    void wheel (juce::Component& target, juce::Point<float> localPosition)
    {
        juce::MouseWheelDetails details;
        details.deltaX = 0.0f;
        details.deltaY = 0.5f;
        details.isReversed = false;
        details.isSmooth = false;
        details.isInertial = false;

        eventTime += 10;
        component.getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse,
                                               component.getLocalPoint (&target, localPosition), eventTime, details);
    }

private:
    juce::Component& component;
    bool buttonDown = false;
    inline static juce::int64 eventTime = juce::Time::currentTimeMillis();
};

// Real windows need an X display; the test runner starts one when none is set.
inline void requireDisplay()
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "run under tests/support/run-with-xvfb.sh";
}

} // namespace kestrova::test
