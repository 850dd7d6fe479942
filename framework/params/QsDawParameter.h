#pragma once

#include "framework/params/QsParamsManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace juce
{

/** The host-side face of one automatable record of a `juce::QsParamsManager`: a continuous DAW
    parameter with a normalisable range.

    The host writes it with setValue (any thread, also the audio thread): the call only exchanges a
    float and, when the value changed, raises a flag. A message-thread timer (every hostChangePollMs)
    takes the flag over and hands the plain value to the manager, so setValue neither locks nor
    allocates nor posts a message (posting one would lock JUCE's message queue). The manager writes
    it through its `AutomatableParamListener` part (message thread), which passes the change on to
    the host.

    Ownership: the manager owns the parameter until `juce::QsPluginInstance` hands it to JUCE's
    `AudioProcessor::addParameter`; then the processor owns it. The parameter points back at the
    manager until the manager detaches it in its destructor. */
class QsDawParameter : public juce::AudioProcessorParameter,
                       private juce::Timer,
                       public juce::QsParamsManager::AutomatableParamListener
{
public:
    /** How often the message thread looks for a change from the host (ms). */
    static constexpr int hostChangePollMs = 20;

    /** manager: the manager that will hold the parameter's record (not owned); index: the index of
        that record; defaultPlainValue: in the range's units, snapped to the range. label: the unit
        text shown after values and dropped again by getValueForText (e.g. "dB"). */
    QsDawParameter (QsParamsManager* manager, int index, const juce::String& name,
                    juce::NormalisableRange<float> range, float defaultPlainValue,
                    const juce::String& label = {});

    ~QsDawParameter() override;

    //==============================================================================
    // Host side (JUCE's AudioProcessorParameter), any thread unless said otherwise.

    /** The stored normalised value: a host's value in its legal form (setValue). */
    float getValue() const override;

    /** Stores the legal form of a host's normalised value (toLegalNormalisedValue); when it differs
        from the stored one marks it for the manager, which the message thread tells at its next
        poll. A NaN changes nothing. Lock-free and allocation-free: safe on the audio thread. */
    void setValue (float newValue) override;

    float getDefaultValue() const override;

    /** The whole name; the length limit is ignored. */
    juce::String getName (int maximumStringLength) const override;

    juce::String getLabel() const override;

    /** The plain value (range snap of the plain form of value) with 2 decimals. */
    juce::String getText (float normalisedValue, int maximumStringLength) const override;

    /** Reads a number out of a display text: leading white space, the label at the end and leading
        "+" signs are dropped, only the characters "0123456789.,-" are kept, "," counts as ".". The
        result is the range's normalised form of the number, clamped to 0..1. */
    float getValueForText (const juce::String& text) const override;

    bool isOrientationInverted() const override;
    bool isAutomatable() const override;
    bool isMetaParameter() const override;
    juce::AudioProcessorParameter::Category getCategory() const override;

    //==============================================================================
    // Manager side, message thread.

    /** The manager changed the value (plain units): store its normalised, snapped form and report it
        to the host as a change from the plug-in. */
    void valueChanged (int index, float plainValue) override;

    /** Begins (starting) or ends a change gesture towards the host. Nothing happens while the
        parameter is not yet part of a processor: there is no host to tell. */
    void gestureChanged (int index, bool starting) override;

    /** The manager is going away: never call it again. Called by the manager's destructor. Message
        thread. */
    void detachFromManager() noexcept;

    /** Message thread (the poll timer calls it): when the host changed the value since the last call,
        hands the stored value to the manager's setAutomatableValue in plain units, with this parameter
        as the source. Returns whether it did. */
    bool takeOverHostChange();

    //==============================================================================
    /** The index of the parameter's record in the manager. */
    int getManagerIndex() const noexcept { return index; }

    const juce::NormalisableRange<float>& getRange() const noexcept { return range; }

    /** The range's plain form of a normalised value. Any thread. */
    float toPlainValue (float normalisedValue) const;

    /** The normalised form of a plain value snapped to the range. Any thread. */
    float toNormalisedValue (float plainValue) const;

    /** The value a host's normalised value stands for, normalised: clamped to 0..1 (infinities
        too) and, for a stepped range, the nearest step, halfway values to the upper one (the range's
        snapToLegalValue). Not for a NaN. Any thread; allocation-free. */
    float toLegalNormalisedValue (float normalisedValue) const noexcept;

private:
    void timerCallback() override { takeOverHostChange(); }

    QsParamsManager* manager;       // message thread only; null once detached
    const int index;
    const juce::NormalisableRange<float> range;
    std::atomic<float> value;       // written by the host (any thread) and the message thread
    std::atomic<bool> hostChanged { false }; // raised by setValue (any thread), taken by the message thread
    const float defaultValue;
    const juce::String name;
    const juce::String label;
    const juce::AudioProcessorParameter::Category category = genericParameter;
    const bool metaParameter = false;
    const int textDecimals = 2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QsDawParameter)
};

//==============================================================================
/** A DAW parameter that picks one of a list of texts; its range is 0 to (number of choices - 1) in
    steps of 1. Needs at least two choices. */
class QsDawParameterChoice : public QsDawParameter
{
public:
    QsDawParameterChoice (QsParamsManager* manager, int index, const juce::String& name,
                          const juce::StringArray& choices, int defaultIndex);

    /** The number of choices. */
    int getNumSteps() const override;

    bool isDiscrete() const override;

    /** The choice text at the index the value stands for; empty outside the list. */
    juce::String getText (float normalisedValue, int maximumStringLength) const override;

    /** The normalised index of the text in the list (exact, case-sensitive match); a text that is not
        in the list gives 0.0. */
    float getValueForText (const juce::String& text) const override;

    const juce::StringArray& getChoices() const noexcept { return choices; }

private:
    const juce::StringArray choices;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QsDawParameterChoice)
};

//==============================================================================
/** A two-state choice parameter (e.g. "OFF", "ON") that the host sees as a boolean. */
class QsDawParameterBool : public QsDawParameterChoice
{
public:
    QsDawParameterBool (QsParamsManager* manager, int index, const juce::String& name,
                        const juce::StringArray& choices, int defaultIndex);

    bool isBoolean() const override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QsDawParameterBool)
};

} // namespace juce
