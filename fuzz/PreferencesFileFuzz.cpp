// A settings file as the editors open it: checked, then read by JUCE's PropertiesFile, or
// refused and moved aside. A file that passes must read whole, and what JUCE saves of it must
// pass again and save again to the same bytes; a file that is refused must start the settings
// empty and be kept, byte for byte, beside the fresh one.
#include "core/support/KXLog.h"
#include "core/support/KXPreferences.h"
#include "core/support/KXPreferencesFileCheck.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

[[noreturn]] void fail (const std::string& message)
{
    std::fprintf (stderr, "preferences file: %s\n", message.c_str());
    std::abort();
}

/** The process's own folder, with the log beside the settings file. */
struct Folder
{
    Folder()
    {
        folder = juce::File::createTempFile ("kxfuzzprefs");
        if (! folder.createDirectory())
            fail ("no temporary folder");
        KX::resetLogForTesting (log().getFullPathName().toStdString());
        std::atexit ([] { instance().folder.deleteRecursively(); });
    }

    static Folder& instance()
    {
        static Folder* f = new Folder(); // never destroyed: the exit handler still needs it
        return *f;
    }

    juce::File log() const { return folder.getChildFile ("QRAConsole3d.log"); }

    juce::File folder;
    juce::File file = folder.getChildFile ("KXShell.settings");
    juce::File aside = folder.getChildFile ("KXShell.settings.damaged");
    int runs = 0;
};

juce::PropertiesFile::Options options()
{
    juce::PropertiesFile::Options o;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    o.ignoreCaseOfKeyNames = false;
    o.millisecondsBeforeSaving = -1;
    return o;
}

Bytes readBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    const auto* data = static_cast<const uint8_t*> (block.getData());
    return { data, data + block.getSize() };
}

/** Saves `properties` and answers the bytes written, which must pass the check. */
Bytes saveAndCheck (juce::PropertiesFile& properties, const char* what)
{
    if (! properties.save())
        fail (std::string ("the save ") + what + " failed");
    const Bytes saved = readBytes (properties.getFile());
    std::string reason;
    if (! KX::checkPreferencesText (saved.data(), saved.size(), reason))
        fail (std::string ("what JUCE saved ") + what + " is refused: " + reason + "\n" + std::string (saved.begin(), saved.end()));
    return saved;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    Folder& f = Folder::instance();
    // The log restarts now and then, so that the refusals it records stay small.
    if (++f.runs % 1000 == 0)
        KX::resetLogForTesting (f.log().getFullPathName().toStdString());
    {
        // Not File::replaceWithData, which deletes the file instead of writing no bytes.
        std::ofstream out (f.file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
        out.write (reinterpret_cast<const char*> (data), static_cast<std::streamsize> (size));
        if (! out)
            fail ("the input cannot be written");
    }

    std::string reason;
    const bool passes = KX::checkPreferencesText (data, size, reason);
    auto properties = KX::openPreferencesFile (f.file, options());

    if (! passes)
    {
        if (properties->getAllProperties().size() != 0 || f.file.exists())
            fail ("a refused file was read");
        if (readBytes (f.aside) != Bytes (data, data + size))
            fail ("a refused file was not kept aside as it was");
        f.aside.deleteFile();
        return 0;
    }

    if (! properties->isValidFile())
        fail ("JUCE could not read a file that passed");
    const auto loaded = properties->getAllProperties();

    const Bytes saved = saveAndCheck (*properties, "of a file that passed");
    auto again = KX::openPreferencesFile (f.file, options());
    const auto reloaded = again->getAllProperties();
    if (reloaded.size() != loaded.size())
        fail ("a save lost entries");
    for (const auto& key : loaded.getAllKeys())
    {
        if (! reloaded.containsKey (key))
            fail ("a save lost the key " + key.toStdString());
        // JUCE hands back an element as single-line XML and may normalise its text; the rest
        // comes back exactly.
        if (! loaded[key].startsWithChar ('<') && reloaded[key] != loaded[key])
            fail ("a save changed the value of " + key.toStdString());
    }
    if (saveAndCheck (*again, "of a saved file") != saved)
        fail ("saving a saved file changed it");
    return 0;
}
