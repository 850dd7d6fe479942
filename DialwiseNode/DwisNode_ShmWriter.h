#pragma once

#include "DialwiseNode/DwisNode_MeterWriter.h"
#include "DialwiseNode/DwisNode_UserRequests.h"
#include "framework/params/QsParamsManager.h"
#include "framework/params/ThreadBarierNonAutomatableParameter.h"
#include "shared/link/QsSharedMemoryWriter.h"

#include <juce_events/juce_events.h>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class DwisNodePluginInstance;
class DwisNodeParamsManager;
class DwisNode_ShmWriter_CORR;
class DwisNode_ShmWriter_DORR;
class DwisNode_ShmWriter_KMTR;
class DwisNode_ShmWriter_LUFS;
class DwisNode_ShmWriter_LVL;
class DwisNode_ShmWriter_RTA;
class DwisNode_ShmWriter_VU;

/** The node plug-in's side of the shared segment. It attaches to the segment, claims and keeps a
    slot, publishes the node's display name, colour and stereo flag there, keeps the slot's heartbeat,
    reads the request entries that main plug-ins place in the slot, hands their configurations to the
    per-meter writers (per meter kind, the settings an entry asked for last: each entry's settings of
    each kind are kept while it asks for the kind, and acknowledged in the entry, ShmRequestAcks),
    acts on the resets, play states and integration times users asked for
    (DwisNode_UserRequests: only a change since the last body of the same main plug-in is a
    request), and turns their enable masks into node NA 57 "MEASURE TYPE FLAGS" (the union of
    the fresh entries' masks in the upper 16 bits; 0x00010000 while no main plug-in subscribes), from
    which the node processor runs its pipelines. The nine per-meter writers it owns publish every
    result of their pipelines into the slot on the node's worker thread.

    The timer tick (every 100 ms while the processor is prepared): attach when unmapped; on the
    header's closing flag save the slot's subscribers, release the slot and close the mapping (the
    next tick attaches again and puts the subscribers back); claim a slot again whenever the node has
    none or has lost its own (a main plug-in released it as dead, or another node holds it now); push
    the node's name and colour into the slot for the first 4 ticks after a claim and afterwards adopt
    what a main plug-in wrote there; store the heartbeat; read the requests.

    Names: the wanted label (set by the user or a main plug-in, empty when there is none; saved in
    the state) becomes the display name, or the track name, "DNode" or "DNode <slot + 1>" when it is
    empty, with "-2", "-3" ... appended while other slots carry the same name. The label stands while
    the track keeps the name the node knew for it (the host's last report, or what a loaded state
    recorded, saved beside the label): hosts report the name again on every load and with every other
    change of the track, which renames nothing; a name that differs is the track's new name, which
    takes the label's place. The node's colour (the track's, the user's) follows the same rule: the
    colour the node knew for the track, reported again, changes nothing; another is the track's new
    colour, which the node takes.

    Threads: everything on the message thread (the processor's calls, the timer, parameter changes,
    the state load), except publishResult, which the per-meter writers call on the node's worker. The
    mapping and the slot only change under the publish lock, which publishResult holds while it
    writes, so a publication never meets a closed mapping or a released slot; writers are destroyed
    only after their engine callbacks are cleared (which waits for a call in progress). */
class DwisNode_ShmWriter : public juce::QsParamsManager::NonAutomatableParamListener,
                           public juce::Timer,
                           public juce::QsSharedMemoryWriter
{
public:
    /** The timer's period while the processor is prepared. */
    static constexpr int timerIntervalMs = 100;

    /** Ticks after a claim during which the node pushes its own name and colour into the slot. */
    static constexpr int syncTicks = 4;

    /** The node's colour until one is given. */
    static constexpr std::uint32_t defaultColour = 0xFFE3A018u;

    /** The kinds a subscriber's enable mask can ask of a node (every measured kind, not the clock). */
    static constexpr std::uint16_t measurableKinds = 0x07F6;

    /** Message thread: listens to node NA 55 and 56 (no initial call) and NA 62 (with one). The
        timer is stopped and the running flag clear. Memory and clock are the platform's unless a
        test gives its own; both must outlive the writer. */
    DwisNode_ShmWriter (DwisNodePluginInstance& processor, DwisNodeParamsManager& params,
                        ::qs::platform::SharedMemory& memory = ::qs::platform::systemSharedMemory(),
                        const ::qs::platform::SegmentClock& clock = ::qs::platform::systemSegmentClock());

    /** Message thread: releases the slot, destroys the per-meter writers, stops listening; then the
        segment handle goes (the closing signal when its mapping is the last one counted). */
    ~DwisNode_ShmWriter() override;

    //==============================================================================
    // Message thread

    /** Attaches: maps the segment (unless mapped already and not forced; forced, the slot is released
        and the mapping closed first), releases dead slots of the node's own earlier runs (its saved id
        or clones of it, with its label), settles the id from the saved id (a clone when another live
        node holds it), claims a slot, creates the per-meter writers and publishes name and colour.
        `text` names the handle for diagnostics only. */
    void attachToSegment (const juce::String& text, bool force);

    /** The timer tick (see the class comment). */
    void onWriterTimer();

    /** Claims a slot when the node has none or has lost its own; returns whether it holds one now. */
    bool reclaimSlotIfLost();

    /** The name and colour exchange with the slot (see the class comment). */
    void syncLabelAndColour();

    /** What a state load did with the node's place in the segment. */
    enum class LoadedIdentity
    {
        kept,     // the identity the node runs under, or one given while mains follow the node: it
                  // stays in its slot under its id, every request in it
        attached, // another identity: the node attached afresh with it
        awaited   // no segment could be opened: the next attach takes it up
    };

    /** The state load's identity: the saved label (31 bytes), colour and id, and the track name and
        colour the state recorded (nothing for states that recorded none). They are kept whether or
        not a segment can be mapped, so that a save carries them.

        An id that is the one the node runs under (its own state set again: an undo, a preset, a
        compare, a project's state set anew), or none, or the parent of the clone the node is, changes
        nothing of its place: a node that holds its slot stays there with the request entries, bodies
        and records of every main plug-in, and only shows the loaded label and colour (kept). Another
        id given to a node that main plug-ins follow (a request entry in its slot is active) is another
        node's state loaded as a preset: the node keeps its id, label and colour, so that every screen
        goes on showing it (kept). Another id given to a node that no main follows is another identity
        (a project being opened, a duplicated track): the node leaves its slot and attaches afresh
        (forced) with it at once when the segment opens (attached), else at its next attach (awaited;
        the node shows the label and colour meanwhile).

        A label saved on a track of another name than the one the host reported in this run gives way
        to that name, and a colour saved on a track of another colour to that colour, as a report after
        the load would make them. */
    LoadedIdentity adoptSavedIdentity (std::uint32_t savedId, const juce::String& savedLabel, std::uint32_t savedColour,
                                       const std::optional<juce::String>& savedTrackName,
                                       const std::optional<std::uint32_t>& savedTrackColour);

    /** A state load ended, its values (node NA 38 among them) applied. `savedSetByUser` is what the
        state said of the auto play: whether a user set it; nothing for a state saved before states
        said so, which counts as set when its auto play is on and as never set when it is off, as
        every node is made (the state cannot tell a user's off from that, and the node the user never
        touched is the one a screen must reach). A node whose user set it keeps it; one whose user
        never did takes the auto play of the next main plug-in that shows it (takeAskedAutoPlay).
        Message thread. */
    void takeLoadedAutoPlay (std::optional<bool> savedSetByUser);

    /** Whether a load must leave node parameter `paramId` as it is: one of the settings that the
        request entries of the slot ask the node to measure by (DwisNode_MeterWriter::setsParam of a
        kind an entry asks for). Message thread. */
    bool isAskedSetting (int paramId) const noexcept;

    /** Whether a user set the node's auto play: clicked AUTO on a screen that showed the node, or
        PAUSE or END there. A save carries it. Any thread (a host saves on a thread of its own). */
    bool isAutoPlaySetByUser() const noexcept { return autoPlaySetByUser.load (std::memory_order_acquire); }

    /** The host's track name (127 bytes at most) becomes the base of the default name. A name that
        differs from the one the node knows for the track renames the node (its label goes, the
        default name is shown); the name it knows changes nothing but a default name. An empty name
        is none (a host that reports only the track's colour hands on no name) and changes nothing.
        The display name is handed to node NA 55. */
    void setTrackName (const juce::String& name);

    /** The host's track colour (full alpha). A colour that differs from the one the node knows for
        the track is the track's new one and becomes the node's, handed to node NA 56; the colour it
        knows changes nothing, so a colour the user gave the node stays. */
    void setTrackColour (std::uint32_t argb);

    /** Set by the processor's prepareToPlay, cleared by its releaseResources. */
    void setRunning (bool shouldRun) noexcept { running = shouldRun; }
    bool isRunning() const noexcept { return running; }

    /** The display name: `text` (31 bytes) is shown and written into the slot's label. */
    void publishDisplayName (const juce::String& text);

    /** The wanted label: empty gives the default name; otherwise the text (31 bytes), with a suffix
        while other slots carry the same label. */
    void setUserLabel (const juce::String& text);

    /** The default name: the track name, or "DNode" without a slot, or "DNode <slot + 1>"; with a
        suffix while other slots carry the same label. */
    void makeDefaultNodeName();

    /** Other in-use slots whose label is `candidate` as a whole (0 without a mapping or a slot). */
    int countLabelDuplicates (const juce::String& candidate) const;

    /** Node NA 55, 56 and 62. */
    void paramChanged (int id, juce::var value) override;

    //==============================================================================
    // Worker

    /** A per-meter writer's publication: written into the slot's record of the kind word's kind while
        the node holds its own slot; nothing otherwise. Waits only for the message thread's brief
        changes of the mapping. */
    void publishResult (std::uint32_t kindWord, const juce::ShmPayload& payload);

    //==============================================================================
    // Inspection (message thread; the id to save, label, colour and known track name and colour also
    // on any thread that holds the params' save lock, as a save does)

    std::uint32_t getCurrentId() const noexcept { return currentId; }
    std::uint32_t getParentIdOfClone() const noexcept { return cloned ? parentOfClone : 0u; }
    bool isCloned() const noexcept { return cloned; }
    std::uint32_t getSavedId() const noexcept { return savedId; }
    const juce::String& getLabel() const noexcept { return label; }
    const juce::String& getDisplayName() const noexcept { return displayName; }
    std::uint32_t getColour() const noexcept { return colour; }

    /** The id a save carries: the one the node attached with, or a loaded one that waits for the
        segment. */
    std::uint32_t getIdToSave() const noexcept { return awaitedId != 0 ? awaitedId : currentId; }

    /** The track's name as the node knows it (see the class comment); nothing while it knows none. */
    const std::optional<juce::String>& getKnownTrackName() const noexcept { return knownTrackName; }

    /** The track's colour as the node knows it (see the class comment); nothing while it knows none. */
    const std::optional<std::uint32_t>& getKnownTrackColour() const noexcept { return knownTrackColour; }

    std::uint32_t getLastPublishedMask() const noexcept { return lastPublishedMask; }
    const std::vector<std::uint32_t>& getSavedSubscriberIds() const noexcept { return savedSubscriberIds; }

    DwisNode_ShmWriter_KMTR* getKmtrWriter() const noexcept { return kmtrWriter.get(); }
    DwisNode_ShmWriter_LVL* getLevelWriter() const noexcept { return levelWriter.get(); }
    DwisNode_ShmWriter_LUFS* getLufsWriter() const noexcept { return lufsWriter.get(); }
    DwisNode_ShmWriter_RTA* getSpectrumWriter() const noexcept { return spectrumWriter.get(); }
    DwisNode_ShmWriter_CORR* getCorrelationWriter (int variant) const noexcept;
    DwisNode_ShmWriter_VU* getVuWriter() const noexcept { return vuWriter.get(); }
    DwisNode_ShmWriter_DORR* getDorrWriter() const noexcept { return dorrWriter.get(); }

    /** The writer that publishes a meter kind; null for the clock and unknown kinds. */
    DwisNode_MeterWriter* getMeterWriter (std::uint16_t kind) const noexcept;

private:
    void timerCallback() override { onWriterTimer(); }

    void createMeterWriters();
    void destroyMeterWriters();

    /** Releases the slot if it still holds this node; the slot becomes -1 either way. */
    void releaseOwnSlot();

    /** Closes the mapping; the slot becomes -1. */
    void closeMapping();

    /** The slot, set under the publish lock. */
    void useSlot (int slot);

    /** Whether `slot` is in use and carries this node's id. */
    bool holdsOwnSlot (int slot) const noexcept;

    /** Whether a loaded `id` is the identity the node holds its slot under now (see
        adoptSavedIdentity). */
    bool holdsSlotAs (std::uint32_t id) const noexcept;

    /** Whether the node holds its slot and a main plug-in's request entry there is active. */
    bool isFollowedByMains() const noexcept;

    /** A loaded label and colour on the slot the node keeps. */
    void showLoadedIdentity();

    /** Writes the node's name into its slot again (a default name of the slot's number is made
        anew) and hands it to node NA 55. */
    void republishName();

    /** Releases dead slots of the node's earlier runs (its saved id, or clones of it) that carry its
        label, keeping their subscribers for the new slot. */
    void releaseOwnEarlierSlots();

    /** `base` with "-<n + 1>" appended, or a higher number while another slot carries that name. */
    juce::String withSuffix (const juce::String& base, int n) const;

    /** Reads the fresh request entries, takes their settings, acts on the user requests they carry
        and updates node NA 57. An entry whose body cannot be read this tick counts with the last body
        that read cleanly from the same owner. */
    void readRequests();

    /** Keeps the settings of the body's kind that entry `entry` asks for (new ones are the latest
        asked of that kind), forgets those of the kinds it no longer asks for, and acknowledges the
        body in the entry when it asks for its kind (and no kind it does not ask for). */
    void takeAskedSettings (int entry, const juce::ShmRequestBody& body);

    /** Forgets what an entry asked for (it left, or another main took it over). */
    void forgetEntry (int entry);

    /** Hands the writer of each kind whose asked settings changed those it measures by now: the ones
        an entry asked for last (the integration time is no setting: actOnUserRequests). */
    void applyAskedSettings();

    /** Forgets every entry's settings and clears the slot's acknowledgements (a slot claimed anew). */
    void startRequestsAfresh();

    /** Resets, play states, integration times and clicks of AUTO that users asked for through the
        body's owner since its last body of the same session (DwisNode_UserRequests). A PAUSE or END
        also ends auto play (node NA 38); a click of AUTO in the same body is taken after it, as the
        main plug-in's body carries what its user asked last. */
    void actOnUserRequests (std::uint32_t owner, const juce::ShmRequestBody& body);

    /** The auto play `asked` by a loudness body of an entry whose last one asked `last` in the same
        session (nothing in a new one; from a main plug-in that counts the clicks of AUTO, the AUTO of
        the side that shows the node): from a main plug-in that sends no clicks (`changeIsClick`), a
        change is a user's click of AUTO and sets node NA 38; a node whose auto play no user set and
        nothing gave yet in this run takes it too; any other body leaves NA 38 alone. */
    void takeAskedAutoPlay (std::optional<bool>& last, bool asked, bool changeIsClick);

    /** A user set the auto play (message thread). */
    void noteAutoPlaySetByUser();

    /** Stores a value of the identity a save copies (currentId, label, colour) under the params'
        save lock; the replaced value goes after the lock. */
    template <typename Value>
    void keepSaved (Value& member, Value value);

    void handOverDisplayName() { labelBarrier.setValueFromAnyThread (displayName); }
    void handOverColour() { colourBarrier.setValueFromAnyThread (static_cast<int> (colour)); }

    DwisNodePluginInstance& processor;
    DwisNodeParamsManager& params;

    juce::ThreadBarierNonAutomatableParameter labelBarrier;
    juce::ThreadBarierNonAutomatableParameter colourBarrier;

    // Identity, message thread; currentId, awaitedId, label, colour, knownTrackName and
    // knownTrackColour are written under the params' save lock (keepSaved), which a save on any
    // thread reads them under. The ids the slot was claimed with also sit in the base (setIds),
    // written under the publish lock, which the worker reads them under.
    std::uint32_t currentId = 0;
    std::uint32_t parentOfClone = 0;
    bool cloned = false;
    std::uint32_t savedId = 0;

    // A loaded id that no attach has taken up yet (the segment could not be opened); 0 when none.
    std::uint32_t awaitedId = 0;

    // Names, message thread (label, knownTrackName: see above). trackName is what the host reported
    // (empty until it did); knownTrackName the name the label stands under, reported or loaded.
    juce::String trackName;
    bool trackNameReported = false;
    std::optional<juce::String> knownTrackName;

    // The track's colour likewise (knownTrackColour: see above): what the host reported last, and the
    // colour the node's colour stands under, reported or loaded.
    std::optional<std::uint32_t> trackColour;
    std::optional<std::uint32_t> knownTrackColour;

    juce::String userLabel;
    juce::String displayName;
    juce::String label;
    std::uint32_t colour = defaultColour;
    bool stereo = false;

    std::unique_ptr<DwisNode_ShmWriter_VU> vuWriter;
    std::unique_ptr<DwisNode_ShmWriter_LUFS> lufsWriter;
    std::array<std::unique_ptr<DwisNode_ShmWriter_CORR>, 3> correlationWriters;
    std::unique_ptr<DwisNode_ShmWriter_KMTR> kmtrWriter;
    std::unique_ptr<DwisNode_ShmWriter_RTA> spectrumWriter;
    std::unique_ptr<DwisNode_ShmWriter_LVL> levelWriter;
    std::unique_ptr<DwisNode_ShmWriter_DORR> dorrWriter;

    std::uint32_t lastPublishedMask = 0;
    std::vector<std::uint32_t> savedSubscriberIds;

    /** Per request entry, the last body that read cleanly and whose entry it was (message thread). */
    struct KeptBody
    {
        std::uint32_t owner = 0;
        juce::ShmRequestBody body;
    };
    std::array<std::optional<KeptBody>, juce::ShmLayout::numEntries> lastGoodBodies;

    /** What a request entry asks the node to measure by (message thread): its owner, the session of
        its bodies, and per meter kind with settings (by the kind's bit) its last body of that kind
        with the number of the ask that brought those settings. Main plug-ins write their bodies over
        and over, and in turn, and two of them that show the node with other settings would otherwise
        hand the writers their settings by turns: the node measures each kind by the settings asked
        last among the entries whose owner shows the kind (among all, while none does), and by the ones
        asked before them when their entry leaves or stops asking or showing. An owner that starts to
        show a kind asks for its settings of it anew. */
    struct AskedSettings
    {
        juce::ShmRequestBody body;
        std::uint64_t askedAt = 0;
    };

    struct EntryAsks
    {
        std::uint32_t owner = 0;
        std::optional<std::uint16_t> session;
        std::uint16_t shown = 0xFFFF; // the kinds its owner's screens show (all, from an owner that does not tell)
        std::array<std::optional<AskedSettings>, 16> kinds;
    };

    std::array<EntryAsks, juce::ShmLayout::numEntries> entryAsks;
    std::uint64_t lastAskedAt = 0;
    std::uint16_t kindsToApply = 0; // the kinds whose asked settings changed this tick

    /** Per request entry, the auto play of the last loudness body of its owner's session there that
        enabled loudness (message thread). */
    std::array<std::optional<bool>, juce::ShmLayout::numEntries> lastAskedAutoPlays;

    /** Whether the node has its auto play in this run: from a body, from its user, or from a loaded
        state whose user had set it (message thread). */
    bool autoPlayGiven = false;

    /** Whether a user set the auto play (written on the message thread, read by saves). */
    std::atomic<bool> autoPlaySetByUser { false };

    /** Per main plug-in, the user requests it carried last (message thread). Kept across attaches
        and while a main plug-in subscribes again, unlike the per-meter writers, which are made anew. */
    DwisNode_UserRequests userRequests;
    int syncCountdown = syncTicks;
    bool running = false;

    // Held by publishResult (worker) while it writes, and by the message thread while it changes the
    // slot, releases it or closes the mapping.
    std::mutex publishLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DwisNode_ShmWriter)
};
