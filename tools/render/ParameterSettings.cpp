/*
 * Finds and sets a processor's parameters from settings, and describes them as text. Only
 * RangedAudioParameter instances take part, in the order getParameters gives. A key is resolved by
 * ID, then by name, set through its normalised value and read back to detect a moved value.
 */
#include "ParameterSettings.h"

namespace kestrova
{
namespace
{
std::vector<juce::RangedAudioParameter*> rangedParameters (juce::AudioProcessor& processor)
{
    std::vector<juce::RangedAudioParameter*> result;

    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            result.push_back (ranged);

    return result;
}

juce::String textFor (const juce::RangedAudioParameter& parameter, float plainValue)
{
    // Converts the plain value to a normalised one so that getText renders it with the parameter's
    // own formatting.
    return parameter.getText (parameter.convertTo0to1 (plainValue), 0);
}

juce::String plainNumber (double value)
{
    return juce::String (value);
}
} // namespace

SettingOutcome applyParameterSetting (juce::AudioProcessor& processor, const ParameterSetting& setting)
{
    const auto parameters = rangedParameters (processor);
    juce::RangedAudioParameter* target = nullptr;
    juce::StringArray idsForName;

    // An exact ID match takes precedence; names are searched only when no ID matches.
    for (auto* parameter : parameters)
        if (parameter->getParameterID() == setting.key)
            target = parameter;

    if (target == nullptr)
    {
        for (auto* parameter : parameters)
        {
            // Every name match is recorded, so that an ambiguous name can be reported instead of
            // one being picked.
            if (parameter->getName (1024).equalsIgnoreCase (setting.key))
            {
                target = parameter;
                idsForName.add (parameter->getParameterID());
            }
        }
    }

    // Returns before any value is set, so an ambiguous or unknown key leaves the processor
    // unchanged.
    if (idsForName.size() > 1)
        return { "\"" + setting.key + "\" names " + juce::String (idsForName.size())
                     + " parameters; set it by ID: " + idsForName.joinIntoString (", "),
                 {} };

    if (target == nullptr)
        return { "unknown parameter \"" + setting.key + "\" (--list-parameters shows the IDs and names)", {} };

    const auto requested = static_cast<float> (setting.value);
    target->setValueNotifyingHost (target->convertTo0to1 (requested));
    // Reading back through convertFrom0to1 gives the plain value now in use. For example, 12 on a
    // 0-to-10 range clamps to normalised 1 and reads back as 10, which differs and yields a
    // warning.
    const auto used = target->convertFrom0to1 (target->getValue());

    if (static_cast<double> (used) == setting.value)
        return {};

    return { {},
             target->getName (1024) + " (" + target->getParameterID() + "): " + plainNumber (setting.value)
                 + " is not one of its values; using " + target->getCurrentValueAsText() };
}

juce::String describeParameters (juce::AudioProcessor& processor)
{
    const auto parameters = rangedParameters (processor);
    // The minimum widths fit the "ID" and "Name" headers; each column gets two spaces after its
    // widest entry.
    int idWidth = 2, nameWidth = 4;

    for (auto* parameter : parameters)
    {
        idWidth = juce::jmax (idWidth, parameter->getParameterID().length());
        nameWidth = juce::jmax (nameWidth, parameter->getName (1024).length());
    }

    const auto row = [&] (const juce::String& id, const juce::String& name, const juce::String& range,
                          const juce::String& step, const juce::String& defaultText)
    {
        // paddedRight never truncates, so a range wider than 20 characters or a step wider than 6
        // pushes the later columns right on that row.
        return id.paddedRight (' ', idWidth + 2) + name.paddedRight (' ', nameWidth + 2)
             + range.paddedRight (' ', 20) + step.paddedRight (' ', 6) + defaultText + "\n";
    };

    auto text = row ("ID", "Name", "Range", "Step", "Default");

    for (auto* parameter : parameters)
    {
        const auto& range = parameter->getNormalisableRange();
        // getDefaultValue is already normalised, so it goes to getText as it is.
        text += row (parameter->getParameterID(),
                     parameter->getName (1024),
                     textFor (*parameter, range.start) + " to " + textFor (*parameter, range.end),
                     plainNumber (range.interval),
                     parameter->getText (parameter->getDefaultValue(), 0));
    }

    return text;
}

juce::String describeCurrentValues (juce::AudioProcessor& processor)
{
    juce::StringArray values;

    for (auto* parameter : rangedParameters (processor))
        values.add (parameter->getName (1024) + " " + parameter->getCurrentValueAsText());

    return values.joinIntoString (", ");
}

} // namespace kestrova
