#pragma once

#include "framework/params/QsParamsManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace juce
{

/** The editor base of both plug-ins: a small table of editor-local parameters (a `juce::var` each,
    with a listener list, addressed by a small id) with the same listener rules as the NA parameters,
    the id of the one that holds the editor scale, and the editor's bounds constrainer. Everything
    here belongs to the message thread. */
class QsPluginEditor : public juce::AudioProcessorEditor
{
public:
    using Listener = QsParamsManager::NonAutomatableParamListener;

    explicit QsPluginEditor (juce::AudioProcessor& processor);

    /** Deletes the editor-local parameters, then the editor part. */
    ~QsPluginEditor() override;

    /** Replaces the value of editor-local parameter `id` with a copy of value (no comparison with the
        old one), then calls paramChanged (id, copy of the value) on every listener of the id but the
        source, in list order; listeners may register or unregister meanwhile. An id outside
        0..count-1 is ignored. */
    virtual void setEditorParam (Listener* source, int id, const juce::var& value);

    /** 1.0 while the scale parameter id is negative; else the value of that parameter as a number
        (0.0 when the id is not below the count). */
    float getScaleFactor() const;

    /** The id of the editor-local parameter that holds the scale; -1 after construction. */
    void setScaleParamId (int id) noexcept { scaleParamId = id; }
    int getScaleParamId() const noexcept { return scaleParamId; }

    int getNumEditorParams() const noexcept { return editorParams.size(); }

    /** The value of editor-local parameter `id`; void outside the table. */
    juce::var getEditorParam (int id) const;

    /** Appends the listener to the id's list unless it is already there; no initial call. An id
        outside the table is ignored. */
    void addEditorParamListener (Listener* listener, int id);

    /** Removes every occurrence of the listener from the id's list; an id outside is ignored. */
    void removeEditorParamListener (Listener* listener, int id);

    /** In the standalone program the window follows the editor: when the window lays the editor's
        parent (the window's content) out to a size other than the one that holds the editor, the
        editor asks for that size again once the message loop runs (see WindowFollower). Elsewhere
        nothing. Message thread. */
    void parentSizeChanged() override;

    /** While one lives, the sizes the editor's constrainer is asked for are the editor's own: its
        resize corner holds one while it drags. */
    class OwnResize
    {
    public:
        explicit OwnResize (QsPluginEditor& e) noexcept : editor (e) { ++editor.ownResizeDepth; }
        ~OwnResize() { --editor.ownResizeDepth; }

    private:
        QsPluginEditor& editor;

        JUCE_DECLARE_NON_COPYABLE (OwnResize)
    };

protected:
    /** Appends an editor-local parameter holding a copy of the initial value; returns its id (the
        previous count). */
    int addEditorParam (const juce::var& initialValue);

private:
    /** The editor's constrainer. In the standalone program it lets nothing but the editor's resize
        corner (OwnResize) change the editor's size (the editor sets its own size directly): the
        program's window lays the editor out to the size the window system last reported, and
        while a slow window manager still works through the window's earlier requests that is an
        old one (at start, the window's very first); taken, the editor, its scale and the window
        would stay at it, and the window where it was then. In a host it is a plain constrainer. */
    class OwnSizeConstrainer : public juce::ComponentBoundsConstrainer
    {
    public:
        explicit OwnSizeConstrainer (const QsPluginEditor& e) noexcept : editor (e) {}

        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                          const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                          bool isStretchingBottom, bool isStretchingRight) override;

    private:
        const QsPluginEditor& editor;
    };

    /** Asks the standalone program's window again for the size that holds the editor. The window
        takes whatever size the window system reports as its own, and a slow window manager still
        working through the window's earlier requests reports an old one (at start, the size the
        window had before a restored state gave the editor its size); the toolkit then asks for
        that old size again when the window paints for the first time, or again after a pause, and
        the window would stay at it, too small or too large for the editor. The editor sets its
        parent to the size that holds it, as the window's content does whenever the editor changes
        size, and the window follows its content. A window manager that keeps the window at another
        size all the same is left to it after a few requests in a row. */
    class WindowFollower final : private juce::AsyncUpdater
    {
    public:
        explicit WindowFollower (QsPluginEditor& e) noexcept : editor (e) {}
        ~WindowFollower() override { cancelPendingUpdate(); }

        /** The window laid the editor's parent out anew. */
        void parentLaidOut();

    private:
        void handleAsyncUpdate() override;
        bool parentHoldsEditor() const;

        static constexpr int maxRequestsInARow = 3;

        QsPluginEditor& editor;
        int requestsInARow = 0; // since the window last held the editor of its own accord
        bool requesting = false;
    };

    int scaleParamId = -1;
    int ownResizeDepth = 0;
    juce::OwnedArray<QsParamsManager::NaParamRecord> editorParams;
    OwnSizeConstrainer ownSizeConstrainer { *this };
    WindowFollower windowFollower { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QsPluginEditor)
};

} // namespace juce
