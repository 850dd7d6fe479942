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
    a failed write leaves the previous file whole. A file that exists but could not be read (an I/O
    error, or content that is not a value tree) is never replaced: the instance then works with
    defaults and keeps its changes to itself.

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

    /** Reads the file again. A file that cannot be opened leaves the tree as it is; content that is
        not a value tree leaves the tree invalid. Either way the file counts as unreadable until a
        later read succeeds, and is not written meanwhile. Unsaved changes are laid over the tree. */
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
    const juce::File folder;
    juce::File file;
    juce::ValueTree tree;
    bool unreadable = false;

    // Keys set since the last successful save: a new read of the file keeps their values.
    std::set<juce::String> unsavedKeys;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QsSettingsFile)
};

} // namespace juce
