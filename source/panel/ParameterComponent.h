#pragma once

#include "ParameterListener.h"

namespace kestrova
{

// The base of every parameter control: a component that follows its parameter. The control as a
// whole is one stop for the keyboard and one element for a screen reader; the widgets inside it
// are its drawing and its mouse handling.
class ParameterComponent : public juce::Component,
                           public ParameterListener
{
public:
    ParameterComponent (juce::AudioProcessor& processor, juce::AudioProcessorParameter& parameter);

    // An edit of the user's that does not come from the mouse (a key, a screen reader): it goes
    // through the control's widgets as a mouse edit does, gesture and all, and a screen reader
    // hears the new value.
    void setValueByUser (float normalisedValue);

    // What Enter, Space and a screen reader's press do; false where the control has no such action.
    virtual bool activateByUser() { return false; }

    // The control's states: a whole number of positions, the current one among them.
    virtual int getNumPositions() const = 0;
    virtual int getCurrentPosition() const = 0;

    // The states a screen reader announces beyond the common ones.
    virtual juce::AccessibleState withControlState (juce::AccessibleState state) const { return state; }

    bool keyPressed (const juce::KeyPress& key) override;

    using ParameterListener::getParameter;

protected:
    // Drives the control's widgets to the value with notification, so that their handlers send it.
    virtual void applyValueByUser (float normalisedValue) = 0;

    // For a widget inside the control: neither a keyboard stop nor an element of its own.
    static void makeInner (juce::Component& widget);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterComponent)
};

} // namespace kestrova
