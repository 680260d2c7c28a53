#include "SliderParameterComponent.h"

#include "ParameterAccessibilityHandler.h"
#include "ValueColour.h"

namespace kestrova
{
namespace
{
// True when the two values are more than a rounding error apart, relative to their magnitudes.
bool differs (float a, float b)
{
    const auto difference = std::abs (a - b);

    return difference > std::numeric_limits<float>::min()
        && difference > std::numeric_limits<float>::epsilon() * juce::jmax (std::abs (a), std::abs (b));
}

// A parameter that reports a step count of its own (and more than one step) is stepped by it;
// any other moves continuously.
bool hasOwnSteps (int numSteps)
{
    return numSteps != juce::AudioProcessor::getDefaultNumParameterSteps() && numSteps > 1;
}

// Keys move a continuous slider by a hundredth of its range.
constexpr int continuousPositions = 101;
} // namespace

SliderParameterComponent::SliderParameterComponent (juce::AudioProcessorEditor&,
                                                    juce::AudioProcessor& processorToUse,
                                                    juce::AudioProcessorParameter& parameterToShow)
    : ParameterComponent (processorToUse, parameterToShow),
      floatParameter (dynamic_cast<juce::AudioParameterFloat*> (&parameterToShow))
{
    const auto numSteps = getParameter().getNumSteps();

    valueSlider.setRange (0.0, 1.0, hasOwnSteps (numSteps) ? 1.0 / (numSteps - 1) : 0.0);
    valueSlider.setDoubleClickReturnValue (true, getParameter().getDefaultValue(), juce::ModifierKeys::altModifier);
    valueSlider.setScrollWheelEnabled (false);
    makeInner (valueSlider);
    addAndMakeVisible (valueSlider);

    valueText.setColour (juce::Label::outlineColourId, valueSlider.findColour (juce::Slider::textBoxOutlineColourId));
    valueText.setBorderSize ({ 1, 1, 1, 1 });
    valueText.setJustificationType (juce::Justification::centred);
    makeInner (valueText);
    addAndMakeVisible (valueText);

    refreshFromParameter();

    valueSlider.onValueChange = [this] { valueChangedBySlider(); };

    valueSlider.onDragStart = [this]
    {
        dragInProgress = true;
        getParameter().beginChangeGesture();
    };

    valueSlider.onDragEnd = [this]
    {
        dragInProgress = false;
        getParameter().endChangeGesture();
    };
}

void SliderParameterComponent::refreshFromParameter()
{
    // Changes that arrive during a drag are left alone, so they never fight the user's hand.
    if (! dragInProgress)
        showValue();
}

int SliderParameterComponent::getNumPositions() const
{
    // A float parameter reports the framework's default step count, so hosts treat it as
    // continuous; the keys still step by its range's interval, the values it snaps to.
    if (floatParameter != nullptr && floatParameter->range.interval > 0.0f)
        return juce::roundToInt ((floatParameter->range.end - floatParameter->range.start) / floatParameter->range.interval) + 1;

    const auto numSteps = getParameter().getNumSteps();
    return hasOwnSteps (numSteps) ? numSteps : continuousPositions;
}

int SliderParameterComponent::getCurrentPosition() const
{
    return juce::roundToInt (getParameter().getValue() * (float) (getNumPositions() - 1));
}

void SliderParameterComponent::applyValueByUser (float normalisedValue)
{
    // From the value the parameter holds, which a host may have changed since the last tick.
    refreshFromParameter();
    valueSlider.setValue (normalisedValue, juce::sendNotificationSync);
}

std::unique_ptr<juce::AccessibilityHandler> SliderParameterComponent::createAccessibilityHandler()
{
    return std::make_unique<ParameterAccessibilityHandler> (*this, juce::AccessibilityRole::slider);
}

void SliderParameterComponent::resized()
{
    auto area = getLocalBounds().reduced (0, 10);

    valueText.setBounds (area.removeFromRight (80));
    area.removeFromRight (6);
    valueSlider.setBounds (area);
}

void SliderParameterComponent::showValue()
{
    if (floatParameter != nullptr)
    {
        // The stored value puts the slider exactly on the step the parameter snapped to.
        const auto value = floatParameter->get();

        valueSlider.setValue (floatParameter->convertTo0to1 (value), juce::dontSendNotification);

        if (const auto colour = valueColourFor (floatParameter->getParameterID(), value))
        {
            valueText.setColour (juce::Label::textColourId, *colour);
            valueSlider.setColour (juce::Slider::trackColourId, *colour);
        }
    }
    else
    {
        valueSlider.setValue (getParameter().getValue(), juce::dontSendNotification);
    }

    valueText.setText (getParameter().getCurrentValueAsText(), juce::dontSendNotification);
}

void SliderParameterComponent::valueChangedBySlider()
{
    auto& param = getParameter();

    if (! differs ((float) valueSlider.getValue(), param.getValue()))
        return;

    // A drag brackets all its changes in one gesture; any other change gets a gesture of its own.
    if (! dragInProgress)
        param.beginChangeGesture();

    param.setValueNotifyingHost ((float) valueSlider.getValue());
    showValue();

    if (! dragInProgress)
        param.endChangeGesture();
}

} // namespace kestrova
