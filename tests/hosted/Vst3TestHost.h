#pragma once

#include <juce_core/juce_core.h>

#include "tests/hosted/Vst3EditorFrame.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qs::test
{

/** One call a plug-in made on the host's component handler. */
struct HostHandlerCall
{
    enum class Kind
    {
        beginEdit,
        performEdit,
        endEdit,
        restartComponent,
        setDirty,
        requestOpenEditor,
        startGroupEdit,
        finishGroupEdit
    };

    Kind kind;
    double value = 0.0;         // the parameter id, value, restart flags or dirty state the call carried
    bool onHostThread = false;  // whether the plug-in called on the host's message thread
};

/** A host of one VST3 plug-in built on nothing but the VST3 interfaces, as a Linux host is: it loads
    the bundle's module, creates the component and its controller, initialises and connects them and
    gives the controller a component handler. Unlike JUCE's own VST3 host, which asserts when a
    plug-in calls it off its message thread, the handler takes a call from any thread the way Linux
    hosts do: a call on the host's message thread is taken at once, any other is queued onto it.

    The test's JUCE message thread is the host's message thread: construct, use and destroy the host
    there. Every method is for that thread. */
class Vst3TestHost
{
public:
    /** Loads the bundle and sets the plug-in up; isLoaded() says whether that worked, error() why not. */
    explicit Vst3TestHost (const juce::File& bundle);
    ~Vst3TestHost();

    bool isLoaded() const noexcept { return controller != nullptr; }
    juce::String error() const { return lastError; }

    /** Sets the processing up with the buses as the plug-in declares them, activates it and starts
        processing. */
    bool prepare (double sampleRate, int maximumBlockSize);

    /** One block of a sine on every input channel, with the transport playing or stopped and, when
        given, the host's automation of one parameter (id, normalised value) at the block's start;
        fills `outputs` with what the plug-in wrote (one vector per output channel of the main bus).
        A host calls this on its audio thread; here the caller's thread stands for it. */
    bool process (int numSamples, bool transportPlaying, std::vector<std::vector<float>>* outputs = nullptr,
                  std::optional<std::pair<Steinberg::Vst::ParamID, double>> automation = std::nullopt);

    /** Stops processing and deactivates. */
    void release();

    /** The component's state, as a host saves it with a project. */
    juce::MemoryBlock getState();

    /** Loads a state as a host loads a project: into the component, then into the controller. */
    bool setState (const juce::MemoryBlock& state);

    Steinberg::Vst::IEditController& getController() noexcept { return *controller; }

    /** The calls the handler has taken on the host's message thread so far. */
    std::vector<HostHandlerCall> getTakenCalls() const;

    /** Opens the plug-in's editor as a Linux host does: the controller's "editor" view, embedded by
        its X window id in a top-level window of the host (see Vst3EditorFrame). Returns the frame,
        or null (with error() saying why). At most one editor is open at a time. */
    Vst3EditorFrame* openEditor();

    /** The open editor's view, or null. */
    Steinberg::IPlugView* getEditorView() const noexcept { return editorView.get(); }

    /** How an editor went. */
    struct EditorClosing
    {
        Vst3EditorFrame::Leftovers leftovers;  // what the plug-in left registered after `removed`
        Steinberg::uint32 viewReferencesLeft = 0; // references to the view once the host released its own
    };

    /** Closes the open editor: the view is removed, gives the frame back and is released. The host's
        window stays, empty, until closeEditorWindow(), the next openEditor() or the host's end. */
    EditorClosing closeEditor();

    /** The frame of the last editor, whose window stays after closeEditor() (null when none). */
    Vst3EditorFrame* getEditorFrame() const noexcept { return editorFrame.get(); }

    /** Closes the window that the last editor was in. */
    void closeEditorWindow();

    class ComponentHandler;

private:
    struct Module;

    juce::String lastError;
    std::unique_ptr<Module> module;
    Steinberg::IPtr<Steinberg::Vst::IHostApplication> hostApplication;
    Steinberg::IPtr<ComponentHandler> handler;
    Steinberg::IPtr<Steinberg::Vst::IComponent> component;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controller;
    Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processor;
    Steinberg::IPtr<Steinberg::IPlugView> editorView;
    Steinberg::IPtr<Vst3EditorFrame> editorFrame;
    bool connected = false;
    bool active = false;
    double rate = 0.0;
    int maximumBlock = 0;
    juce::int64 samplePosition = 0;

    juce::String load (const juce::File& bundle); // an error, or empty

    JUCE_DECLARE_NON_COPYABLE (Vst3TestHost)
};

} // namespace qs::test
