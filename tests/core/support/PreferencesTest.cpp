#include "core/messaging/KXMessageThread.h"
#include "core/support/KXPreferences.h"
#include "support/MessageThreadHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
/** Points XDG_CONFIG_HOME at a fresh folder for one test. */
struct TempConfigHome
{
    TempConfigHome()
    {
        folder = juce::File::createTempFile ("kxprefs");
        folder.createDirectory();
        if (const char* old = std::getenv ("XDG_CONFIG_HOME"))
            previous = old;
        ::setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }
    ~TempConfigHome()
    {
        if (previous.isEmpty())
            ::unsetenv ("XDG_CONFIG_HOME");
        else
            ::setenv ("XDG_CONFIG_HOME", previous.toRawUTF8(), 1);
        folder.deleteRecursively();
    }
    juce::File folder;
    juce::String previous;
};
} // namespace

// The files are created lazily and live until the message thread shuts down, so the whole
// sequence runs in one test with one temporary home.
TEST (Preferences, PathsDefaultsAndSaveAtShutdown)
{
    TempConfigHome home;
    // Start a fresh message thread generation so the accessors create their files under the
    // temporary home (the previous generation's objects were deleted at its shutdown).
    KX::KXMessageThread::release();
    KX::KXMessageThread::acquire();

    juce::File globalFile, pluginFile, appFile;
    ASSERT_TRUE (KXTest::runOnMessageThread ([&] {
        EXPECT_EQ (getGlobalPreferences(), getGlobalPreferences());
        globalFile = getGlobalPreferences()->getFile();
        pluginFile = getPluginPreferences()->getFile();
        appFile = getApplicationPreferences()->getFile();

        EXPECT_TRUE (getPluginPreferenceBool ("useLayer", true));
        EXPECT_FALSE (getPluginPreferenceBool ("useLayer", false));

        getPluginPreferences()->setValue ("useAsync", true);
        getGlobalPreferences()->setValue ("zoom", 150);
        getApplicationPreferences()->setValue ("auto_apply_selected_preset", false);
        EXPECT_TRUE (getPluginPreferenceBool ("useAsync", false));
    }));

    EXPECT_EQ (globalFile, home.folder.getChildFile ("KX Plugin Preferences/KXShell.settings"));
    EXPECT_EQ (pluginFile, home.folder.getChildFile ("KX Plugin Preferences/KXPlugins.settings"));
    EXPECT_EQ (appFile, home.folder.getChildFile ("QRAConsole3d/QRAConsole3d.prefs"));

    // Less than the 3 s save delay later the library unloads: nothing may be lost.
    KX::KXMessageThread::release();
    KX::KXMessageThread::acquire();

    ASSERT_TRUE (pluginFile.existsAsFile());
    ASSERT_TRUE (globalFile.existsAsFile());
    ASSERT_TRUE (appFile.existsAsFile());
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    EXPECT_TRUE (juce::PropertiesFile (pluginFile, options).getBoolValue ("useAsync", false));
    EXPECT_EQ (juce::PropertiesFile (globalFile, options).getIntValue ("zoom"), 150);
    EXPECT_TRUE (juce::PropertiesFile (appFile, options).containsKey ("auto_apply_selected_preset"));
}
