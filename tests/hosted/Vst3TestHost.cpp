/*
 * Loads a VST 3 plug-in from its bundle on Linux and drives it as a host would, so that tests can
 * process audio, move states and open the editor. Loading creates the component and its
 * controller, joins them through connection points and copies the component's state to the
 * controller. After that, `prepare` must succeed before `process` runs, and `release` ends
 * processing. The small host objects at the top are what the plug-in is handed during these calls:
 * messages, streams, parameter changes and a handler that records its calls. Teardown runs roughly
 * backwards and unloads the library last, because the plug-in's objects run code from it.
 */
#include "tests/hosted/Vst3TestHost.h"

#include "tests/hosted/Vst3HostObject.h"

#include <juce_events/juce_events.h>

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace qs::test
{

namespace
{

using namespace Steinberg;

/** The attributes of a message; the plug-ins exchange integers and strings through them. */
class AttributeList final : public HostObject<AttributeList, Vst::IAttributeList>
{
public:
    tresult PLUGIN_API setInt (AttrID id, int64 value) override { return put (id, juce::var (value)); }
    tresult PLUGIN_API setFloat (AttrID id, double value) override { return put (id, juce::var (value)); }

    tresult PLUGIN_API setString (AttrID id, const Vst::TChar* text) override
    {
        return put (id, juce::var (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)))));
    }

    tresult PLUGIN_API setBinary (AttrID id, const void* data, uint32 size) override
    {
        // The block copies the bytes, so the caller's buffer need not outlive this call.
        return put (id, juce::var (juce::MemoryBlock (data, size)));
    }

    tresult PLUGIN_API getInt (AttrID id, int64& value) override
    {
        const auto* found = find (id);
        // Values are not converted between types: a number stored by `setFloat` is not found here,
        // nor one stored by `setInt` in `getFloat`. On failure `value` keeps what it had.
        if (found == nullptr || ! (found->isInt() || found->isInt64()))
            return kResultFalse;

        value = static_cast<int64> (*found);
        return kResultOk;
    }

    tresult PLUGIN_API getFloat (AttrID id, double& value) override
    {
        const auto* found = find (id);
        if (found == nullptr || ! found->isDouble())
            return kResultFalse;

        value = static_cast<double> (*found);
        return kResultOk;
    }

    tresult PLUGIN_API getString (AttrID id, Vst::TChar* text, uint32 sizeInBytes) override
    {
        const auto* found = find (id);
        // A buffer too small for one character could not even take the terminator, so it is
        // refused.
        if (found == nullptr || ! found->isString() || sizeInBytes < sizeof (Vst::TChar))
            return kResultFalse;

        // The size is in bytes and includes the terminator; longer text is cut. A buffer of 256
        // bytes takes at most 127 UTF-16 units.
        found->toString().copyToUTF16 (reinterpret_cast<juce::CharPointer_UTF16::CharType*> (text), sizeInBytes);
        return kResultOk;
    }

    tresult PLUGIN_API getBinary (AttrID id, const void*& data, uint32& size) override
    {
        const auto* found = find (id);
        const auto* block = found != nullptr ? found->getBinaryData() : nullptr;
        if (block == nullptr)
            return kResultFalse;

        // The caller gets a pointer into the stored block, not a copy. It holds until the same
        // attribute is set again or the list is deleted.
        data = block->getData();
        size = static_cast<uint32> (block->getSize());
        return kResultOk;
    }

private:
    std::map<std::string, juce::var> values;

    tresult put (AttrID id, juce::var value)
    {
        if (id == nullptr)
            return kInvalidArgument;

        values[id] = std::move (value);
        return kResultOk;
    }

    // Returns null for an unknown or a null id. The null check comes first because the lookup
    // builds a std::string from the id, which must not be done from a null pointer.
    const juce::var* find (AttrID id) const
    {
        const auto found = id != nullptr ? values.find (id) : values.end();
        return found != values.end() ? &found->second : nullptr;
    }
};

// A message owns its attribute list for life. The id and the list are lent to the caller: the id's
// pointer holds until the next `setMessageID`, and the list is returned without an added
// reference.
class Message final : public HostObject<Message, Vst::IMessage>
{
public:
    FIDString PLUGIN_API getMessageID() override { return id.c_str(); }
    void PLUGIN_API setMessageID (FIDString newId) override { id = newId != nullptr ? newId : ""; }
    Vst::IAttributeList* PLUGIN_API getAttributes() override { return attributes.get(); }

private:
    std::string id;
    // `false` makes the pointer adopt the reference a HostObject starts with. Adding another would
    // keep the list from ever being deleted.
    IPtr<AttributeList> attributes { new AttributeList(), false };
};

/** The host application the plug-in is given: a name, and messages for the component and its
    controller to talk through. */
class HostApplication final : public HostObject<HostApplication, Vst::IHostApplication>
{
public:
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        // The size is taken from the type because the parameter itself is only a pointer. It is in
        // bytes: 128 characters of two bytes make 256.
        juce::String ("QS Dialwise test host").copyToUTF16 (reinterpret_cast<juce::CharPointer_UTF16::CharType*> (name), sizeof (Vst::String128));
        return kResultOk;
    }

    // Creates an object only when the class and the interface asked for are the same one of the
    // two supported here. The new object's first reference passes to the caller, who must release
    // it. For other pairs `*object` is null.
    tresult PLUGIN_API createInstance (TUID classId, TUID interfaceId, void** object) override
    {
        *object = nullptr;

        if (FUnknownPrivate::iidEqual (classId, Vst::IMessage_iid) && FUnknownPrivate::iidEqual (interfaceId, Vst::IMessage_iid))
        {
            *object = static_cast<Vst::IMessage*> (new Message());
            return kResultOk;
        }

        if (FUnknownPrivate::iidEqual (classId, Vst::IAttributeList_iid) && FUnknownPrivate::iidEqual (interfaceId, Vst::IAttributeList_iid))
        {
            *object = static_cast<Vst::IAttributeList*> (new AttributeList());
            return kResultOk;
        }

        return kResultFalse;
    }
};

/** A stream in memory, for states. */
class MemoryStream final : public HostObject<MemoryStream, IBStream>
{
public:
    MemoryStream() = default;
    explicit MemoryStream (const juce::MemoryBlock& initial) : data (initial) {}

    const juce::MemoryBlock& getData() const noexcept { return data; }

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        // Reads no further than the end. With 10 bytes stored and the position at 8, a request for
        // 4 gives 2 and the next one 0. Both return kResultOk, so a reader sees the end by the
        // count. A negative request or a position past the end also counts as 0.
        const auto count = static_cast<int32> (juce::jlimit<int64> (0, juce::jmax (0, numBytes), int64 (data.getSize()) - position));
        std::memcpy (buffer, static_cast<const char*> (data.getData()) + position, static_cast<size_t> (count));
        position += count;

        if (numBytesRead != nullptr)
            *numBytesRead = count;

        return kResultOk;
    }

    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        if (numBytes < 0)
            return kInvalidArgument;

        // The block grows only when the write passes its end, and the new space is zeroed first.
        // With 4 bytes stored and the position at 6, writing 2 gives 8 bytes, with bytes 4 and 5
        // zero. A write inside the data overwrites it and keeps the rest.
        if (position + numBytes > int64 (data.getSize()))
            data.setSize (static_cast<size_t> (position + numBytes), true);

        data.copyFrom (buffer, static_cast<int> (position), static_cast<size_t> (numBytes));
        position += numBytes;

        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;

        return kResultOk;
    }

    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        // A mode other than set or current counts from the end: with 10 bytes stored, an offset of
        // -3 leads to position 7. A target before the start is refused and leaves the position
        // alone; one past the end is accepted.
        const auto base = mode == kIBSeekSet ? int64 { 0 } : mode == kIBSeekCur ? position : int64 (data.getSize());
        if (base + pos < 0)
            return kResultFalse;

        position = base + pos;

        if (result != nullptr)
            *result = position;

        return kResultOk;
    }

    tresult PLUGIN_API tell (int64* pos) override
    {
        *pos = position;
        return kResultOk;
    }

private:
    juce::MemoryBlock data;
    int64 position = 0;
};

/** The host's automation for one block: one point of one parameter at the block's start. */
class ParameterChange final : public HostObject<ParameterChange, Vst::IParameterChanges, Vst::IParamValueQueue>
{
public:
    ParameterChange (Vst::ParamID parameter, Vst::ParamValue newValue) : id (parameter), value (newValue) {}

    int32 PLUGIN_API getParameterCount() override { return 1; }
    // The object is both the list and its only queue, so it hands out itself, without adding a
    // reference. The caller must not release what it gets.
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override { return index == 0 ? this : nullptr; }
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID&, int32&) override { return nullptr; }

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return 1; }

    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& pointValue) override
    {
        if (index != 0)
            return kResultFalse;

        sampleOffset = 0;
        pointValue = value;
        return kResultOk;
    }

    // The change is fixed once built: the plug-in can add neither points nor parameters to it.
    tresult PLUGIN_API addPoint (int32, Vst::ParamValue, int32&) override { return kResultFalse; }

private:
    const Vst::ParamID id;
    const Vst::ParamValue value;
};

bool isHostThread()
{
    return juce::MessageManager::getInstance()->isThisTheMessageThread();
}

} // namespace

//==============================================================================
/** Records what the plug-in tells the host. A call on the host's message thread is taken there and
    then; a call from any other thread is queued onto it, as a Linux host does with the calls that
    plug-ins make from their own threads. */
class Vst3TestHost::ComponentHandler final : public HostObject<ComponentHandler, Vst::IComponentHandler, Vst::IComponentHandler2>
{
public:
    // A recorded call has room for one number. Here and in `endEdit` it is the parameter's id,
    // while `performEdit` records the new value and leaves the id out. Ids and flags are 32-bit
    // integers, which a double holds exactly.
    tresult PLUGIN_API beginEdit (Vst::ParamID id) override { return receive ({ HostHandlerCall::Kind::beginEdit, double (id) }); }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue value) override { return receive ({ HostHandlerCall::Kind::performEdit, value }); }
    tresult PLUGIN_API endEdit (Vst::ParamID id) override { return receive ({ HostHandlerCall::Kind::endEdit, double (id) }); }
    tresult PLUGIN_API restartComponent (int32 flags) override { return receive ({ HostHandlerCall::Kind::restartComponent, double (flags) }); }
    tresult PLUGIN_API setDirty (TBool state) override { return receive ({ HostHandlerCall::Kind::setDirty, state ? 1.0 : 0.0 }); }
    tresult PLUGIN_API requestOpenEditor (FIDString) override { return receive ({ HostHandlerCall::Kind::requestOpenEditor }); }
    tresult PLUGIN_API startGroupEdit() override { return receive ({ HostHandlerCall::Kind::startGroupEdit }); }
    tresult PLUGIN_API finishGroupEdit() override { return receive ({ HostHandlerCall::Kind::finishGroupEdit }); }

    // Returns a copy. A call made on another thread is in it only once the message loop has run
    // the queued delivery, so pump messages before looking for one.
    std::vector<HostHandlerCall> getTaken() const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        return taken;
    }

private:
    std::vector<HostHandlerCall> taken; // message thread only

    // Notes the calling thread before queueing, since by delivery all calls run on the message
    // thread. `taken` needs no lock because only that thread touches it. The list is in order of
    // delivery: a host-thread call can come before one queued earlier from another thread.
    tresult receive (HostHandlerCall call)
    {
        call.onHostThread = isHostThread();

        if (call.onHostThread)
        {
            taken.push_back (call);
            return kResultOk;
        }

        // The queued call keeps the handler alive until the host has taken it.
        addRef();
        juce::MessageManager::callAsync ([this, call]
                                         {
                                             taken.push_back (call);
                                             // Balances the `addRef` made before queueing. This
                                             // may delete the handler, so nothing may touch it
                                             // afterwards.
                                             release();
                                         });
        // The plug-in is told the call succeeded before it has been recorded.
        return kResultOk;
    }
};

//==============================================================================
struct Vst3TestHost::Module
{
    juce::DynamicLibrary library;
    // Set only once ModuleEntry has returned true, so that ModuleExit is called just for a module
    // that was entered.
    bool entered = false;
    IPtr<IPluginFactory> factory;

    // The order matters: the factory's code lives in the library, so it is released before
    // ModuleExit. The library is the first member and so destroyed last, after this body has run.
    ~Module()
    {
        factory = nullptr;

        if (entered)
            if (auto* exit = reinterpret_cast<bool (*)()> (library.getFunction ("ModuleExit")))
                exit();
    }
};

// Loading errors do not throw; their text goes to `lastError`, which is empty after success.
Vst3TestHost::Vst3TestHost (const juce::File& bundle)
    : module (std::make_unique<Module>()),
      hostApplication (new HostApplication(), false),
      handler (new ComponentHandler(), false)
{
    JUCE_ASSERT_MESSAGE_THREAD
    lastError = load (bundle);
}

// Runs the steps in order and returns the text of the first that fails, or an empty string. What
// was created before a failure stays in the members for the destructor to take down.
juce::String Vst3TestHost::load (const juce::File& bundle)
{
    // For a bundle named Foo.vst3 this gives Contents/x86_64-linux/Foo.so inside it.
    const auto binary = bundle.getChildFile ("Contents/x86_64-linux/" + bundle.getFileNameWithoutExtension() + ".so");

    if (! module->library.open (binary.getFullPathName()))
        return juce::String ("cannot load " + binary.getFullPathName());

    auto* entry = reinterpret_cast<bool (*) (void*)> (module->library.getFunction ("ModuleEntry"));
    auto* getFactory = reinterpret_cast<IPluginFactory* (*) ()> (module->library.getFunction ("GetPluginFactory"));

    if (entry == nullptr || getFactory == nullptr)
        return juce::String ("the module lacks ModuleEntry or GetPluginFactory");

    if (! entry (module->library.getNativeHandle()))
        return juce::String ("ModuleEntry failed");

    module->entered = true;
    // `owned` adopts the reference the factory function returns instead of adding one; the objects
    // created below are taken the same way.
    module->factory = owned (getFactory());

    if (module->factory == nullptr)
        return juce::String ("no factory");

    // Takes the first class of the audio effect category that yields a component. Classes of other
    // categories, and those that fail to be created, are passed over.
    for (int32 i = 0; i < module->factory->countClasses() && component == nullptr; ++i)
    {
        PClassInfo info {};
        void* object = nullptr;

        if (module->factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0
            && module->factory->createInstance (info.cid, Vst::IComponent_iid, &object) == kResultOk)
            component = owned (static_cast<Vst::IComponent*> (object));
    }

    if (component == nullptr)
        return juce::String ("no audio effect class");

    if (component->initialize (hostApplication) != kResultOk)
        return juce::String ("the component did not initialise");

    TUID controllerClass {};
    void* object = nullptr;

    // The controller must be a class of its own, named by the component. The component is not
    // asked whether it implements the controller interface itself.
    if (component->getControllerClassId (controllerClass) != kResultOk
        || module->factory->createInstance (controllerClass, Vst::IEditController_iid, &object) != kResultOk)
        return juce::String ("no edit controller");

    auto created = owned (static_cast<Vst::IEditController*> (object));

    if (created->initialize (hostApplication) != kResultOk)
        return juce::String ("the controller did not initialise");

    FUnknownPtr<Vst::IConnectionPoint> componentPoint (component);
    FUnknownPtr<Vst::IConnectionPoint> controllerPoint (created);

    // Connection points are optional. Both sides must have one, and each is told of the other so
    // that messages can pass both ways.
    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);
        connected = true;
    }

    // Set before the state is handed over, so that what the controller reports while reading it is
    // recorded.
    created->setComponentHandler (handler);

    // A host hands the controller the component's state before it shows anything.
    MemoryStream state;
    if (component->getState (&state) == kResultOk)
    {
        // Writing left the position at the end; without going back, the controller would read 0
        // bytes.
        state.seek (0, IBStream::kIBSeekSet, nullptr);
        created->setComponentState (&state);
    }

    processor = FUnknownPtr<Vst::IAudioProcessor> (component);
    if (processor == nullptr)
        return juce::String ("no audio processor");

    // Assigned last, so `controller` is set only when all the steps before have succeeded.
    controller = created;
    return {};
}

// The editor goes first, since its view came from the controller, and processing stops before the
// component is terminated. The window can only be closed once the view is detached.
Vst3TestHost::~Vst3TestHost()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (editorView != nullptr)
        closeEditor();

    closeEditorWindow();
    release();

    if (controller != nullptr)
        controller->setComponentHandler (nullptr);

    if (connected)
    {
        FUnknownPtr<Vst::IConnectionPoint> componentPoint (component);
        FUnknownPtr<Vst::IConnectionPoint> controllerPoint (controller);
        componentPoint->disconnect (controllerPoint);
        controllerPoint->disconnect (componentPoint);
    }

    if (controller != nullptr)
        controller->terminate();

    if (component != nullptr)
        component->terminate();

    // Dropped before the module goes: releasing these runs code inside the library, which
    // `module.reset()` unloads.
    processor = nullptr;
    controller = nullptr;
    component = nullptr;
    module.reset();
}

// Follows the order VST 3 asks for: set up while inactive, then activate, then start processing.
// Call `release` before preparing again. The sample position is not reset, so the test signal and
// project time run on from earlier blocks.
bool Vst3TestHost::prepare (double sampleRate, int maximumBlockSize)
{
    if (! isLoaded())
        return false;

    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maximumBlockSize, sampleRate };

    if (processor->setupProcessing (setup) != kResultOk || component->setActive (true) != kResultOk)
        return false;

    active = true;
    rate = sampleRate;
    maximumBlock = maximumBlockSize;
    // The answer is not checked: a plug-in may leave this call unimplemented and still process.
    processor->setProcessing (true);
    return true;
}

// Processes one block with a generated input and returns whether the plug-in accepted it. It
// refuses to run before `prepare` or with more samples than were announced there. `outputs`
// receives the first output bus only and is left alone if there is none. `automation` is a
// parameter id and a value, applied at the block's first sample.
bool Vst3TestHost::process (int numSamples, bool transportPlaying, std::vector<std::vector<float>>* outputs,
                            std::optional<std::pair<Steinberg::Vst::ParamID, double>> automation)
{
    if (! active || numSamples > maximumBlock)
        return false;

    // One set of channel buffers for each bus the plug-in declares, active or not.
    const auto makeBuses = [this, numSamples] (Vst::BusDirection direction, std::vector<std::vector<std::vector<float>>>& samples,
                                               std::vector<std::vector<float*>>& pointers, std::vector<Vst::AudioBusBuffers>& buses)
    {
        const auto count = component->getBusCount (Vst::kAudio, direction);
        // The outer vectors get their full size before pointers into them are taken, so none of
        // those pointers is moved by later growth.
        samples.resize (static_cast<size_t> (count));
        pointers.resize (static_cast<size_t> (count));
        buses.resize (static_cast<size_t> (count));

        for (int32 bus = 0; bus < count; ++bus)
        {
            Vst::BusInfo info {};
            component->getBusInfo (Vst::kAudio, direction, bus, info);

            auto& channels = samples[size_t (bus)];
            channels.assign (static_cast<size_t> (info.channelCount), std::vector<float> (static_cast<size_t> (numSamples)));

            for (size_t ch = 0; ch < channels.size(); ++ch)
            {
                // Inputs are sines of amplitude 0.25, and the channel number sets the pitch: 0.03
                // radians per sample on the first, 0.06 on the second. The phase comes from the
                // running position, so blocks join without a jump: after a first block of 64
                // samples, the next starts at 0.03 * 64 = 1.92 radians on the first channel.
                for (int i = 0; i < numSamples; ++i)
                    channels[ch][size_t (i)] = direction == Vst::kInput ? 0.25f * float (std::sin (0.03 * double (samplePosition + i) * double (ch + 1))) : 0.0f;

                pointers[size_t (bus)].push_back (channels[ch].data());
            }

            buses[size_t (bus)].numChannels = info.channelCount;
            // Taken after the channel loop, because adding pointers may have moved the array.
            buses[size_t (bus)].channelBuffers32 = pointers[size_t (bus)].data();
        }
    };

    std::vector<std::vector<std::vector<float>>> inputSamples, outputSamples;
    std::vector<std::vector<float*>> inputPointers, outputPointers;
    std::vector<Vst::AudioBusBuffers> inputBuses, outputBuses;
    makeBuses (Vst::kInput, inputSamples, inputPointers, inputBuses);
    makeBuses (Vst::kOutput, outputSamples, outputPointers, outputBuses);

    Vst::ProcessContext context {};
    // The state flags tell the plug-in which fields to believe. Only the tempo is marked valid,
    // besides the playing flag.
    context.state = Vst::ProcessContext::kTempoValid;
    if (transportPlaying)
        context.state |= Vst::ProcessContext::kPlaying;
    context.sampleRate = rate;
    context.projectTimeSamples = samplePosition;
    context.tempo = 120.0;

    // Starts out with null pointers, so the plug-in gets no events and no place to report output
    // parameter changes.
    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = numSamples;
    data.numInputs = static_cast<int32> (inputBuses.size());
    data.numOutputs = static_cast<int32> (outputBuses.size());
    data.inputs = inputBuses.data();
    data.outputs = outputBuses.data();
    data.processContext = &context;

    // Declared outside the condition because `data` holds only a plain pointer: the change must
    // live until `process` has returned.
    IPtr<ParameterChange> change;
    if (automation.has_value())
    {
        change = owned (new ParameterChange (automation->first, automation->second));
        data.inputParameterChanges = change;
    }

    const auto result = processor->process (data);
    // Moves on even if the transport is stopped or the plug-in reported an error, so the project
    // time grows in both cases.
    samplePosition += numSamples;

    if (outputs != nullptr && ! outputSamples.empty())
        *outputs = outputSamples.front();

    return result == kResultOk;
}

// Undoes `prepare` in reverse order. Without a preceding `prepare` it does nothing, so the
// destructor can call it unconditionally.
void Vst3TestHost::release()
{
    if (! active)
        return;

    processor->setProcessing (false);
    component->setActive (false);
    active = false;
}

juce::MemoryBlock Vst3TestHost::getState()
{
    if (! isLoaded())
        return {};

    // The stream lives on the stack and keeps its first reference, so a plug-in that pairs its
    // addRef and release calls never brings the count to zero and deletes it.
    MemoryStream stream;
    component->getState (&stream);
    return stream.getData();
}

// Restores the component, then shows the controller the same state, as `load` does. The result is
// the component's alone; if it refuses, the controller is not called. Each gets its own stream,
// because reading moves the position.
bool Vst3TestHost::setState (const juce::MemoryBlock& state)
{
    if (! isLoaded())
        return false;

    MemoryStream forComponent (state);
    if (component->setState (&forComponent) != kResultOk)
        return false;

    // What the controller answers is its own business (the SDK's base answers "not implemented").
    MemoryStream forController (state);
    controller->setComponentState (&forController);
    return true;
}

std::vector<HostHandlerCall> Vst3TestHost::getTakenCalls() const
{
    return handler->getTaken();
}

// Returns the frame, which the host keeps a reference to, or null with the reason in `lastError`.
// Only one editor can be open at a time.
Vst3EditorFrame* Vst3TestHost::openEditor()
{
    if (! isLoaded() || editorView != nullptr)
    {
        lastError = isLoaded() ? "an editor is open already" : "no plug-in";
        return nullptr;
    }

    // `closeEditor` leaves the previous window standing; it goes here at the latest, before the
    // new one opens.
    closeEditorWindow();

    auto view = owned (controller->createView (Vst::ViewType::kEditor));

    if (view == nullptr)
    {
        lastError = "the controller created no editor view";
        return nullptr;
    }

    auto frame = owned (new Vst3EditorFrame());

    // On failure the local pointers release the view and the frame. The members are set only after
    // attaching, so a set `editorView` means an attached view.
    if (const auto error = frame->attach (*view); error.isNotEmpty())
    {
        lastError = error;
        return nullptr;
    }

    editorView = view;
    editorFrame = frame;
    return editorFrame.get();
}

// Detaches the view and gives up the host's reference to it. `take` empties `editorView` without
// releasing, so the explicit release can report the count: 0 means the view is gone, 2 that two
// references are held elsewhere. With no editor open, the result keeps its defaults.
Vst3TestHost::EditorClosing Vst3TestHost::closeEditor()
{
    EditorClosing closing;

    if (editorView == nullptr)
        return closing;

    // Must come before the release below, as the frame calls the view while detaching. The frame
    // and its empty window stay for the test to inspect.
    closing.leftovers = editorFrame->detach();

    // The host's reference was the one createView gave it; the count that release() reports is
    // what anyone else still holds.
    closing.viewReferencesLeft = editorView.take()->release();
    return closing;
}

// Needs the view closed first; without a frame it does nothing. The window is closed explicitly
// because the plug-in may still hold a reference to the frame, which would otherwise keep the
// window open.
void Vst3TestHost::closeEditorWindow()
{
    jassert (editorView == nullptr);

    if (editorFrame != nullptr)
        editorFrame->closeWindow();

    editorFrame = nullptr;
}

} // namespace qs::test
