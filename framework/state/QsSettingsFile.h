#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <set>

namespace juce
{

/** The machine-wide settings of a product, kept in one file that every instance of the product's
    plug-in shares: "Quillstrand/QS_<name>.qss" below the settings folder, holding a value tree of
    type <name> in JUCE's binary stream form, one property per setting.

    One instance per process (`getInstance`); the plug-in instances of the process share its tree,
    instances in other processes share only the file, and the last save wins.

    Changes are saved asynchronously on the message thread; several changes before the save give
    one write. A save writes a temporary file beside the settings file and renames it into place, so
    a failed write leaves the previous file whole, and a reader never meets a file half written.

    A file whose content is no value tree (garbage, a file cut short, an empty file) holds nothing
    that can be used, and left in place it would keep every later change out: its bytes are kept
    beside it in "QS_<name>.qss.unreadable" (or "...unreadable-2", "-3", ... when that exists, so
    that one kept file never replaces another), and the file is written anew at once with the
    settings this process holds. A file that cannot be read at all (no permission, an I/O error, not
    a regular file) may be fine for others and is never replaced: the instance then works with what
    it holds and keeps its changes to itself.

    Threads: message thread, like the parameter managers that use it. */
class QsSettingsFile : public juce::AsyncUpdater,
                       public juce::DeletedAtShutdown
{
public:
    /** folder: the folder below which "Quillstrand/QS_<name>.qss" lives; the singleton uses the
        platform's per-user settings folder. */
    explicit QsSettingsFile (const juce::File& folder = defaultFolder());

    /** Saves changes that were not saved yet (never replacing an unreadable file). */
    ~QsSettingsFile() override;

    JUCE_DECLARE_SINGLETON (QsSettingsFile, false)

    /** The key of a setting in the file: its name with every space replaced by "_". */
    static juce::Identifier keyFor (const juce::String& settingName);

    /** The platform's settings folder. */
    static juce::File defaultFolder();

    /** Points at "Quillstrand/QS_<name>.qss" and reads it (`load`); when the file does not exist it
        is created, with its folders, holding an empty tree of type name. Changes of this instance
        that are not saved yet survive the new read: they are laid over what the file holds. */
    void open (const juce::String& name);

    /** Reads the file again; unsaved changes are laid over what it holds. A file that cannot be read
        leaves the tree as it is and counts as unreadable until a later read succeeds: it is not
        written meanwhile. Content that is no value tree is kept aside (see above) and replaced at
        once by the tree this instance holds, or an empty tree of the open name when it holds none;
        when it cannot be kept aside, the tree becomes invalid and the file counts as unreadable. */
    void load();

    /** The settings file; a default File until `open`. */
    const juce::File& getFile() const noexcept { return file; }

    /** The tree: invalid when the file could not be read. */
    const juce::ValueTree& getTree() const noexcept { return tree; }

    /** Whether the last read of an existing file failed (the file is then left alone). */
    bool isFileUnreadable() const noexcept { return unreadable; }

    /** Sets one setting (only while the tree is valid) and schedules a save (only once a file is
        open). */
    void setValue (const juce::Identifier& key, const juce::var& value);

    /** Writes the tree now when a file is open, the tree is valid and the file is not unreadable.
        Returns whether the file was written. */
    bool save();

    /** The asynchronous save. */
    void handleAsyncUpdate() override;

private:
    /** Writes `content` into a new file beside the settings file, never over an existing one;
        returns whether such a file was written. */
    bool keepAside (const juce::MemoryBlock& content) const;

    /** `base` with the values of the keys set since the last save taken from `current`. */
    juce::ValueTree withUnsavedValues (juce::ValueTree base, const juce::ValueTree& current) const;

    const juce::File folder;
    juce::File file;
    juce::Identifier type;
    juce::ValueTree tree;
    bool unreadable = false;

    // Keys set since the last successful save: a new read of the file keeps their values.
    std::set<juce::String> unsavedKeys;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QsSettingsFile)
};

} // namespace juce
