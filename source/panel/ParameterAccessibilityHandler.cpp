/*
 * Builds a parameter control's accessibility handler from its role. A slider gets a numeric value
 * interface. A toggle or a list gets a text value interface, plus press actions that call the
 * control's activateByUser. The title and description come from the parameter, and the control
 * adds its checked or expanded flags to the common states. A value set by a screen reader becomes
 * a normalised value and goes to setValueByUser, so it reaches the host the way a key press does.
 */
#include "ParameterAccessibilityHandler.h"

#include "ParameterDescription.h"

namespace kestrova
{
namespace
{
// A slider's value: the number in the parameter's own units where the parameter has them
// (normalised otherwise), its text in the parameter's words.
class SliderValue : public juce::AccessibilityValueInterface
{
public:
    explicit SliderValue (ParameterComponent& controlToUse)
        : control (controlToUse),
          ranged (dynamic_cast<juce::RangedAudioParameter*> (&controlToUse.getParameter()))
    {
    }

    bool isReadOnly() const override { return false; }

    double getCurrentValue() const override
    {
        const auto normalised = control.getParameter().getValue();
        // With a linear range from -12 to 12, a normalised 0.75 reads as 6.
        return ranged != nullptr ? ranged->convertFrom0to1 (normalised) : normalised;
    }

    juce::String getCurrentValueAsString() const override { return control.getParameter().getCurrentValueAsText(); }

    void setValue (double newValue) override
    {
        // setValueByUser clamps to 0..1, so a value beyond either end of the range lands on that
        // end.
        control.setValueByUser (ranged != nullptr ? ranged->convertTo0to1 ((float) newValue) : (float) newValue);
    }

    void setValueAsString (const juce::String& newValue) override
    {
        control.setValueByUser (control.getParameter().getValueForText (newValue));
    }

    // The step is the one the arrow keys take.
    AccessibleValueRange getRange() const override
    {
        const auto [minimum, maximum] = ranged != nullptr ? std::pair { ranged->getNormalisableRange().start, ranged->getNormalisableRange().end }
                                                          : std::pair { 0.0f, 1.0f };
        // With a range from 0 to 10 and 11 positions, the step is 10 / 10 = 1.
        return { { minimum, maximum }, (maximum - minimum) / (control.getNumPositions() - 1) };
    }

private:
    ParameterComponent& control;
    juce::RangedAudioParameter* const ranged;
};

// The value of a toggle, a switch or a list: the parameter's text.
class TextValue : public juce::AccessibilityTextValueInterface
{
public:
    explicit TextValue (ParameterComponent& controlToUse) : control (controlToUse) {}

    bool isReadOnly() const override { return false; }
    juce::String getCurrentValueAsString() const override { return control.getParameter().getCurrentValueAsText(); }

    void setValueAsString (const juce::String& newValue) override
    {
        control.setValueByUser (control.getParameter().getValueForText (newValue));
    }

private:
    ParameterComponent& control;
};

juce::AccessibilityActions actionsFor (ParameterComponent& control, juce::AccessibilityRole role)
{
    // Every action of a role runs the same activation; its boolean result is dropped.
    const auto activate = [&control] { control.activateByUser(); };

    if (role == juce::AccessibilityRole::toggleButton)
        return juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, activate)
                                           .addAction (juce::AccessibilityActionType::toggle, activate);

    if (role == juce::AccessibilityRole::comboBox)
        return juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, activate)
                                           .addAction (juce::AccessibilityActionType::showMenu, activate);

    // A slider gets no actions here; it is moved through its value interface.
    return {};
}

juce::AccessibilityHandler::Interfaces interfacesFor (ParameterComponent& control, juce::AccessibilityRole role)
{
    if (role == juce::AccessibilityRole::slider)
        return juce::AccessibilityHandler::Interfaces { std::make_unique<SliderValue> (control) };

    return juce::AccessibilityHandler::Interfaces { std::make_unique<TextValue> (control) };
}
} // namespace

// The actions and interfaces are built from the parameter passed in, since the base is constructed
// before the control member is set.
ParameterAccessibilityHandler::ParameterAccessibilityHandler (ParameterComponent& controlToUse, juce::AccessibilityRole controlRole)
    : juce::AccessibilityHandler (controlToUse, controlRole, actionsFor (controlToUse, controlRole), interfacesFor (controlToUse, controlRole)),
      control (controlToUse)
{
}

juce::String ParameterAccessibilityHandler::getTitle() const
{
    return accessibleNameOf (control.getParameter());
}

juce::String ParameterAccessibilityHandler::getDescription() const
{
    return describeParameter (control.getParameter());
}

juce::AccessibleState ParameterAccessibilityHandler::getCurrentState() const
{
    // The control adds its own flags to the states the base reports.
    return control.withControlState (juce::AccessibilityHandler::getCurrentState());
}

} // namespace kestrova
