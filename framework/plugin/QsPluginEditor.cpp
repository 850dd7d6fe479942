/*
 * Keeps the editor and its standalone window at matching sizes, and stores editor-local values
 * with their listeners. A layout of the parent goes through parentSizeChanged to the follower,
 * which on a mismatch resizes the parent later from the message loop, while the constrainer
 * refuses sizes pushed onto the editor. Parameter ids are indexes into a table that only grows
 * until the destructor, so an id stays valid for the editor's life.
 */
#include "framework/plugin/QsPluginEditor.h"

namespace juce
{

QsPluginEditor::QsPluginEditor (juce::AudioProcessor& processor)
    : juce::AudioProcessorEditor (processor)
{
    setConstrainer (&ownSizeConstrainer);
}

void QsPluginEditor::OwnSizeConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                                                      bool isStretchingBottom, bool isStretchingRight)
{
    const auto standalone = editor.processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;

    // Only the position may change here: a 900 x 600 editor given 700 x 500 stays 900 x 600.
    if (standalone && editor.ownResizeDepth == 0)
    {
        bounds.setSize (previousBounds.getWidth(), previousBounds.getHeight());
        return;
    }

    juce::ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop, isStretchingLeft,
                                                   isStretchingBottom, isStretchingRight);
}

void QsPluginEditor::parentSizeChanged()
{
    juce::AudioProcessorEditor::parentSizeChanged();

    if (processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
        windowFollower.parentLaidOut();
}

void QsPluginEditor::WindowFollower::parentLaidOut()
{
    // The layout of this follower's own request says nothing about what the window manager did.
    if (requesting)
        return;

    if (parentHoldsEditor())
    {
        requestsInARow = 0;
        cancelPendingUpdate();
        return;
    }

    if (requestsInARow < maxRequestsInARow)
        triggerAsyncUpdate();
}

void QsPluginEditor::WindowFollower::handleAsyncUpdate()
{
    auto* parent = editor.getParentComponent();

    // The parent may have gone, or come to fit, since the update was triggered.
    if (parent == nullptr || parentHoldsEditor())
        return;

    ++requestsInARow;
    const auto area = editor.getBoundsInParent();
    // setSize re-enters parentLaidOut before it returns; without the flag that fitting layout
    // would reset the count just raised, and the limit would never be reached.
    const juce::ScopedValueSetter<bool> asking (requesting, true);
    parent->setSize (area.getRight(), area.getBottom());
}

bool QsPluginEditor::WindowFollower::parentHoldsEditor() const
{
    const auto* parent = editor.getParentComponent();

    if (parent == nullptr)
        return true;

    // The editor's offset counts: at (0, 30) with size 800 x 500 it needs a parent of 800 x 530.
    const auto area = editor.getBoundsInParent();
    return parent->getWidth() == area.getRight() && parent->getHeight() == area.getBottom();
}

QsPluginEditor::~QsPluginEditor()
{
    editorParams.clear();
}

int QsPluginEditor::addEditorParam (const juce::var& initialValue)
{
    auto* record = editorParams.add (new QsParamsManager::NaParamRecord());
    // A var shares its arrays and objects when copied, so the clone keeps later changes by the
    // caller out of the table.
    record->value = initialValue.clone();
    return editorParams.size() - 1;
}

juce::var QsPluginEditor::getEditorParam (int id) const
{
    if (! isPositiveAndBelow (id, editorParams.size()))
        return {};

    return editorParams.getUnchecked (id)->value;
}

void QsPluginEditor::setEditorParam (Listener* source, int id, const juce::var& value)
{
    if (! isPositiveAndBelow (id, editorParams.size()))
        return;

    auto& record = *editorParams.getUnchecked (id);
    record.value = value.clone();
    // The new value is already stored, so a listener that reads the parameter back gets it.
    record.notifyListeners (source, id);
}

float QsPluginEditor::getScaleFactor() const
{
    if (scaleParamId < 0)
        return 1.0f;

    if (scaleParamId >= editorParams.size())
        return 0.0f;

    return static_cast<float> (static_cast<double> (editorParams.getUnchecked (scaleParamId)->value));
}

void QsPluginEditor::addEditorParamListener (Listener* listener, int id)
{
    if (isPositiveAndBelow (id, editorParams.size()))
        editorParams.getUnchecked (id)->listeners.add (listener);
}

void QsPluginEditor::removeEditorParamListener (Listener* listener, int id)
{
    if (isPositiveAndBelow (id, editorParams.size()))
        editorParams.getUnchecked (id)->listeners.remove (listener);
}

} // namespace juce
