/*
 * Checks what the standalone program's settings hold after they are prepared at startup: whether
 * the input is muted, and which state file is proposed. Each test walks a table of cases, fills a
 * fresh property set with what an earlier run might have stored, calls prepare with the program
 * name and the two folders, and reads the key back. The folders lie in a temporary home that the
 * fixture creates and deletes, so the user's own are not touched.
 */
#include "framework/standalone/QsStandaloneSettings.h"
#include "platform/UserFolders.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{

using juce::QsStandaloneSettings;

/** A home folder of the test's own, without a documents folder unless a case makes one. */
class StandaloneSettings : public ::testing::Test
{
protected:
    StandaloneSettings() { home.createDirectory(); }
    ~StandaloneSettings() override { home.deleteRecursively(); }

    juce::File documents() const { return home.getChildFile ("Documents"); }

    // The random part keeps tests that run at the same time out of each other's folders.
    const juce::File home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("qs-standalone-settings-" + juce::Uuid().toDashedString());
};

} // namespace

TEST_F (StandaloneSettings, TheInputIsLiveUnlessTheUserChoseToMuteIt)
{
    const struct
    {
        const char* what;
        std::optional<bool> stored;
        bool muted;
    } cases[] {
        { "a first start", std::nullopt, false },
        { "a user who muted the input", true, true },
        { "a user who unmuted it", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::PropertySet settings;

        // This asks whether a value was stored, not whether it is true, so a stored false is
        // written as well.
        if (c.stored)
            settings.setValue (QsStandaloneSettings::muteInputKey, *c.stored);

        QsStandaloneSettings::prepare (settings, "QS Dialwise", home, documents());
        // The fallback is true, so a key that prepare left unset would read as muted; the first
        // start passes just because prepare stored false.
        EXPECT_EQ (settings.getBoolValue (QsStandaloneSettings::muteInputKey, true), c.muted);
    }
}

TEST_F (StandaloneSettings, AStateFileStartsNamedAfterTheProgramInAFolderThatExistsNeverWhereTheSuiteNeedsAFolder)
{
    const auto presets = qs::platform::presetsFolder (documents());

    enum class Documents
    {
        missing,
        folder,
        file, // a state file an earlier version wrote where the folder belongs
        withPresets
    };

    // A stored path is kept when it names a file in an existing folder, even if the file itself
    // does not exist: "mine.state" in the home folder stays, while "gone/mine.state" is replaced.
    // The replacement is the program's name, in the documents folder if that is a folder and
    // otherwise in the home folder.
    const struct
    {
        const char* what;
        Documents made;
        juce::String last;
        juce::File proposed;
    } cases[] {
        { "a first start without documents", Documents::missing, {}, home.getChildFile ("QS Dialwise") },
        { "a first start with documents", Documents::folder, {}, documents().getChildFile ("QS Dialwise") },
        { "the documents folder, as the dialog took it", Documents::missing, documents().getFullPathName(), home.getChildFile ("QS Dialwise") },
        { "the documents folder written as a file", Documents::file, documents().getFullPathName(), home.getChildFile ("QS Dialwise") },
        { "a folder on the way to the presets", Documents::folder, documents().getChildFile ("Audio/Presets").getFullPathName(),
          documents().getChildFile ("QS Dialwise") },
        { "the presets folder", Documents::withPresets, presets.getFullPathName(), documents().getChildFile ("QS Dialwise") },
        { "another folder", Documents::missing, home.getFullPathName(), home.getChildFile ("QS Dialwise") },
        { "a file whose folder is gone", Documents::missing, home.getChildFile ("gone/mine.state").getFullPathName(),
          home.getChildFile ("QS Dialwise") },
        { "a relative path", Documents::folder, "mine.state", documents().getChildFile ("QS Dialwise") },
        { "a file the user chose", Documents::missing, home.getChildFile ("mine.state").getFullPathName(), home.getChildFile ("mine.state") },
        { "a file in the presets folder", Documents::withPresets, presets.getChildFile ("mine.qsrp").getFullPathName(),
          presets.getChildFile ("mine.qsrp") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The home folder is shared by all cases, so what the previous case made of the documents
        // path is removed first.
        documents().deleteRecursively();

        switch (c.made)
        {
            case Documents::missing:     break;
            case Documents::folder:      ASSERT_TRUE (documents().createDirectory()); break;
            case Documents::file:        ASSERT_TRUE (documents().replaceWithText ("an earlier state")); break;
            // Creating the presets folder creates its parents too, so the documents folder exists
            // in this case as well.
            case Documents::withPresets: ASSERT_TRUE (presets.createDirectory()); break;
        }

        juce::PropertySet settings;

        if (c.last.isNotEmpty())
            settings.setValue (QsStandaloneSettings::lastStateFileKey, c.last);

        QsStandaloneSettings::prepare (settings, "QS Dialwise", home, documents());
        EXPECT_EQ (juce::File (settings.getValue (QsStandaloneSettings::lastStateFileKey)), c.proposed);
    }
}
