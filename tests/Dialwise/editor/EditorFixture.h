#pragma once

#include "Dialwise/editor/Dwis_PluginEditor.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/shared/kit/ManualFrameSource.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace qs::test
{

/** A main processor and its editor, whose animations run on frames the test steps. The editor is
    closed as a host closes it. Message thread. */
class EditorFixture : public ::testing::Test
{
protected:
    EditorFixture() { openEditor(); }
    ~EditorFixture() override { closeEditor(); }

    void openEditor() { editor = std::make_unique<Dwis_PluginEditor> (processor, processor.getDwisParamsManager(), frames); }

    void closeEditor()
    {
        if (editor == nullptr)
            return;

        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    void setNa (int id, const juce::var& value) { processor.getDwisParamsManager().setNaParam (nullptr, id, value); }
    juce::var getNa (int id) const { return processor.getDwisParamsManager().getNaValue (id); }

    qs::test::QuietProcessor processor;
    ManualFrameSource frames;
    std::unique_ptr<Dwis_PluginEditor> editor;
};

} // namespace qs::test
