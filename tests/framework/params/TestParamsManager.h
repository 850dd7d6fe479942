#pragma once

#include "framework/params/QsDawParameter.h"
#include "framework/params/QsParamsManager.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace qs::test
{

/** A parameter manager for tests: NA ids 0..naCount-1 holding int 10 × id, no DAW parameter until
    a test adds one. Counts and records the calls of its virtual setters. */
class TestParamsManager : public juce::QsParamsManager
{
public:
    explicit TestParamsManager (int naCount = 4, juce::QsPluginInstance* owner = nullptr)
        : juce::QsParamsManager (owner)
    {
        for (int id = 0; id < naCount; ++id)
            addNaParam (juce::var (10 * id));
    }

    /** Adds a bool DAW parameter with the choices "OFF" and "ON", default "ON"; returns its index. */
    int addEngage (const juce::String& name = "ENGAGE")
    {
        const auto index = getNumAutomatableParameters();
        addAutomatableParameter (std::make_unique<juce::QsDawParameterBool> (
            this, index, name, juce::StringArray { "OFF", "ON" }, 1));
        return index;
    }

    /** Adds a choice DAW parameter with the choices "A", "B", "C", default "A"; returns its index. */
    int addThreeChoices (const juce::String& name = "MODE")
    {
        const auto index = getNumAutomatableParameters();
        addAutomatableParameter (std::make_unique<juce::QsDawParameterChoice> (
            this, index, name, juce::StringArray { "A", "B", "C" }, 0));
        return index;
    }

    /** Adds a continuous DAW parameter -60..0 dB, default -18 dB; returns its index. */
    int addDecibels (const juce::String& name = "LEVEL")
    {
        const auto index = getNumAutomatableParameters();
        addAutomatableParameter (std::make_unique<juce::QsDawParameter> (
            this, index, name, juce::NormalisableRange<float> (-60.0f, 0.0f), -18.0f, "dB"));
        return index;
    }

    void setNaParam (NonAutomatableParamListener* source, int id, const juce::var& value) override
    {
        naSets.emplace_back (id, value);
        juce::QsParamsManager::setNaParam (source, id, value);
    }

    void setAutomatableValue (AutomatableParamListener* source, int index, float value) override
    {
        automatableSets.push_back ({ source, index, value });
        juce::QsParamsManager::setAutomatableValue (source, index, value);
    }

    struct AutomatableSet
    {
        AutomatableParamListener* source;
        int index;
        float value;
    };

    std::vector<std::pair<int, juce::var>> naSets;
    std::vector<AutomatableSet> automatableSets;
};

/** An NA listener that records every call and can run an action inside it. */
class RecordingNaListener : public juce::QsParamsManager::NonAutomatableParamListener
{
public:
    void paramChanged (int id, juce::var value) override
    {
        calls.emplace_back (id, value);

        if (onChange)
            onChange (id, value);
    }

    int count() const { return static_cast<int> (calls.size()); }

    std::vector<std::pair<int, juce::var>> calls;
    std::function<void (int, const juce::var&)> onChange;
};

/** A DAW-parameter listener of the manager that records values and gestures. */
class RecordingAutomatableListener : public juce::QsParamsManager::AutomatableParamListener
{
public:
    void valueChanged (int index, float value) override { values.emplace_back (index, value); }
    void gestureChanged (int index, bool starting) override { gestures.emplace_back (index, starting); }

    std::vector<std::pair<int, float>> values;
    std::vector<std::pair<int, bool>> gestures;
};

} // namespace qs::test
