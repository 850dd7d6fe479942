#pragma once

#include "framework/plugin/QsPluginInstance.h"
#include "tests/framework/params/TestParamsManager.h"

namespace qs::test
{

/** A plug-in editor whose scale is editor-local parameter 0. */
struct ScaledEditor final : public juce::QsPluginEditor
{
    ScaledEditor (juce::AudioProcessor& p, double scale) : juce::QsPluginEditor (p)
    {
        setScaleParamId (addEditorParam (scale));
        setSize (400, 300);
    }
};

/** A processor whose active editor is a plug-in editor of a given scale, or which has no editor at
    all for a scale of 0 or less: what the colour picker window scales by. Message thread. */
class ScaledEditorProcessor final : public juce::QsPluginInstance
{
public:
    explicit ScaledEditorProcessor (double editorScale)
        : juce::QsPluginInstance (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true),
                                  std::make_unique<TestParamsManager>()),
          scale (editorScale)
    {
        if (scale > 0.0)
            createEditorIfNeeded();
    }

    ~ScaledEditorProcessor() override
    {
        if (auto* editor = getActiveEditor())
        {
            editorBeingDeleted (editor);
            delete editor;
        }
    }

    const juce::String getName() const override { return "Scaled Editor"; }
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::AudioProcessorEditor* createEditor() override { return new ScaledEditor (*this, scale); }
    bool hasEditor() const override { return scale > 0.0; }

private:
    const double scale;
};

} // namespace qs::test
