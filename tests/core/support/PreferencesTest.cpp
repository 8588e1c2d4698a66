#include "core/messaging/KXMessageThread.h"
#include "core/support/KXPreferences.h"
#include "core/support/KXPreferencesFileCheck.h"
#include "support/MessageThreadHelpers.h"
#include "support/NamedPipes.h"
#include "tests/core/model/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// A namespace of its own: the sanitizer builds compile test files in batches.
namespace PreferencesTests
{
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

using Bytes = std::vector<uint8_t>;

Bytes textBytes (const std::string& text)
{
    return { text.begin(), text.end() };
}

/** Writes exactly `bytes` (File::replaceWithData deletes the file instead of writing none). */
void writeBytes (const juce::File& file, const Bytes& bytes)
{
    std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
    ASSERT_TRUE (out.good());
}

Bytes readBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    const auto* data = static_cast<const uint8_t*> (block.getData());
    return { data, data + block.getSize() };
}

int countLines (const std::string& text)
{
    return static_cast<int> (std::count (text.begin(), text.end(), '\n'));
}

/** Options as the accessors set them, but saved only when a test says so. */
juce::PropertiesFile::Options testOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1;
    return options;
}

/** A settings file in a fresh folder of its own. */
struct SettingsFolder
{
    SettingsFolder() { EXPECT_TRUE (folder.createDirectory()); }
    ~SettingsFolder() { folder.deleteRecursively(); }
    const juce::File folder = juce::File::createTempFile ("kxsettings");
    const juce::File file = folder.getChildFile ("KXShell.settings");
};

const Bytes kSeventyBytes = textBytes ("<PROPERTIES><VALUE name=\"x\"><A>t<B><C/></B></A></VALUE></PROPERTIES>");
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

// Each kind of damage: no crash and no hang, the settings start empty, one log line, and the file
// is kept beside under another name while the next save writes a fresh one.
TEST (Preferences, ADamagedFileIsMovedAsideLoggedOnceAndReadAsEmpty)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        const char* reason;
    };
    Bytes invalidUtf8 = textBytes ("<PROPERTIES>");
    invalidUtf8.push_back (0xFF);
    const std::vector<Case> cases = {
        { "a value's element with text before a child element", kSeventyBytes, "(an element after text at byte 32)" },
        { "invalid UTF-8", invalidUtf8, "(invalid UTF-8 at byte 12)" },
        { "elements nested 35,000 deep",
          textBytes (("<PROPERTIES><VALUE name=\"x\">" + juce::String::repeatedString ("<A>", 35000)
                     + juce::String::repeatedString ("</A>", 35000) + "</VALUE></PROPERTIES>").toStdString()),
          "(elements nested too deep at byte 118)" },
        { "larger than allowed", Bytes (KX::kMaxPreferencesFileBytes + 1, ' '), "(it is larger than 262144 bytes)" },
        { "empty", {}, "(an empty file at byte 0)" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SettingsFolder settings;
        KXTest::LogCapture log;
        writeBytes (settings.file, c.bytes);

        auto properties = KX::openPreferencesFile (settings.file, testOptions());
        ASSERT_NE (properties, nullptr);
        EXPECT_EQ (properties->getAllProperties().size(), 0);
        EXPECT_EQ (properties->getFile(), settings.file);
        EXPECT_FALSE (settings.file.exists());
        const juce::File aside = settings.folder.getChildFile ("KXShell.settings.damaged");
        EXPECT_EQ (readBytes (aside), c.bytes);

        const std::string text = log.take();
        EXPECT_EQ (countLines (text), 1) << text;
        EXPECT_NE (text.find ("Error: the settings file " + settings.file.getFullPathName().toStdString() + " is damaged"), std::string::npos) << text;
        EXPECT_NE (text.find ("moved to " + aside.getFullPathName().toStdString()), std::string::npos) << text;
        EXPECT_NE (text.find (c.reason), std::string::npos) << text;

        properties->setValue ("zoom", 150);
        EXPECT_TRUE (properties->save());
        EXPECT_EQ (readBytes (aside), c.bytes);
        EXPECT_EQ (KX::openPreferencesFile (settings.file, testOptions())->getIntValue ("zoom"), 150);
        EXPECT_EQ (log.take(), "");
    }
}

// A named pipe (or any file that is not a regular file) would block the reader in open.
TEST (Preferences, ANamedPipeIsRefusedWithoutWaiting)
{
    SettingsFolder settings;
    KXTest::LogCapture log;
    ASSERT_EQ (::mkfifo (settings.file.getFullPathName().toRawUTF8(), 0600), 0);

    const auto damaged = settings.folder.getChildFile ("KXShell.settings.damaged");
    std::unique_ptr<juce::PropertiesFile> properties;
    ASSERT_TRUE (KXTest::endsWithoutAWriter ([&] { properties = KX::openPreferencesFile (settings.file, testOptions()); },
                                             { settings.file.getFullPathName().toStdString(), damaged.getFullPathName().toStdString() }));
    ASSERT_NE (properties, nullptr);
    EXPECT_EQ (properties->getAllProperties().size(), 0);
    struct stat info {};
    ASSERT_EQ (::lstat (damaged.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
    EXPECT_FALSE (settings.file.exists());
    EXPECT_NE (log.take().find ("(it is not a regular file)"), std::string::npos);
}

TEST (Preferences, AnEarlierDamagedFileIsNeverReplaced)
{
    SettingsFolder settings;
    KXTest::LogCapture log;
    const Bytes first = textBytes ("first"), second = textBytes ("second");
    writeBytes (settings.folder.getChildFile ("KXShell.settings.damaged"), first);
    writeBytes (settings.file, second);

    KX::openPreferencesFile (settings.file, testOptions());
    EXPECT_EQ (readBytes (settings.folder.getChildFile ("KXShell.settings.damaged")), first);
    EXPECT_EQ (readBytes (settings.folder.getChildFile ("KXShell.settings.damaged-2")), second);
    EXPECT_NE (log.take().find ("moved to " + settings.folder.getChildFile ("KXShell.settings.damaged-2").getFullPathName().toStdString()),
               std::string::npos);
}

// With every name beside it taken the file stays where it is, and this process never writes it.
TEST (Preferences, ADamagedFileThatCannotMoveIsNeverOverwritten)
{
    SettingsFolder settings;
    KXTest::LogCapture log;
    writeBytes (settings.folder.getChildFile ("KXShell.settings.damaged"), {});
    for (int n = 2; n <= 9; ++n)
        writeBytes (settings.folder.getChildFile ("KXShell.settings.damaged-" + juce::String (n)), {});
    writeBytes (settings.file, kSeventyBytes);

    auto properties = KX::openPreferencesFile (settings.file, testOptions());
    EXPECT_EQ (properties->getAllProperties().size(), 0);
    properties->setValue ("zoom", 150);
    EXPECT_FALSE (properties->save());
    EXPECT_EQ (readBytes (settings.file), kSeventyBytes);
    EXPECT_FALSE (settings.folder.getChildFile ("KXShell.settings.damaged-10").exists());

    const std::string text = log.take();
    EXPECT_EQ (countLines (text), 1) << text;
    EXPECT_NE (text.find ("cannot be moved aside; the settings start empty and are not saved"), std::string::npos) << text;
}

// An absent file is no damage; a save never writes into the old file: what another link to it
// shows stays as it was.
TEST (Preferences, ASaveReplacesTheFileThroughARename)
{
    SettingsFolder settings;
    KXTest::LogCapture log;
    {
        auto properties = KX::openPreferencesFile (settings.file, testOptions());
        EXPECT_EQ (properties->getAllProperties().size(), 0);
        properties->setValue ("zoom", 100);
        ASSERT_TRUE (properties->save());
    }
    EXPECT_EQ (log.take(), "");
    const Bytes before = readBytes (settings.file);
    const juce::File link = settings.folder.getChildFile ("link");
    ASSERT_EQ (::link (settings.file.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    auto properties = KX::openPreferencesFile (settings.file, testOptions());
    EXPECT_EQ (properties->getIntValue ("zoom"), 100);
    properties->setValue ("zoom", 200);
    ASSERT_TRUE (properties->save());
    EXPECT_EQ (readBytes (link), before);
    EXPECT_EQ (KX::openPreferencesFile (settings.file, testOptions())->getIntValue ("zoom"), 200);
    EXPECT_EQ (settings.folder.findChildFiles (juce::File::findFiles, false).size(), 2); // no temporary file left
}

// The accessors the editors use read through the same check: the file that crashed an editor
// on opening now gives empty settings and stays beside the new one.
TEST (Preferences, TheAccessorsRefuseADamagedFile)
{
    TempConfigHome home;
    KXTest::LogCapture log;
    const juce::File file = home.folder.getChildFile ("KX Plugin Preferences/KXShell.settings");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    writeBytes (file, kSeventyBytes);
    KX::KXMessageThread::release();
    KX::KXMessageThread::acquire();

    ASSERT_TRUE (KXTest::runOnMessageThread ([&] {
        EXPECT_EQ (getGlobalPreferences()->getAllProperties().size(), 0);
        EXPECT_EQ (getGlobalPreferences()->getFile(), file);
        getGlobalPreferences()->setValue ("zoom", 150);
    }));
    KX::KXMessageThread::release();
    KX::KXMessageThread::acquire();

    EXPECT_EQ (readBytes (file.getSiblingFile ("KXShell.settings.damaged")), kSeventyBytes);
    EXPECT_EQ (KX::openPreferencesFile (file, testOptions())->getIntValue ("zoom"), 150);
    EXPECT_EQ (countLines (log.take()), 1);
}
} // namespace PreferencesTests
