// kxartwork: draws every picture the plug-in bundles carry and writes it into each resources
// folder named on the command line; with --embedded it writes the pictures compiled into the
// plug-in itself as a C++ source instead. Run by the build; nothing is copied from elsewhere.
#include "tools/kxartwork/KXArtworkCatalogue.h"
#include "widgets/images/KXNamedResources.h"

#include <algorithm>

#include <atomic>
#include <iostream>
#include <optional>
#include <thread>

namespace
{
juce::String writeEverywhere (const KXArtworkEntry& entry, const juce::Image& image, const std::vector<juce::File>& folders)
{
    juce::String error;
    const auto first = folders.front().getChildFile (entry.name);
    if (! KXArtworkFile::write (image, first, entry.quality, error))
        return error;

    for (size_t i = 1; i < folders.size(); ++i)
        if (! folders[i].createDirectory() || ! first.copyFileTo (folders[i].getChildFile (entry.name)))
            return "cannot copy " + juce::String (entry.name) + " to " + folders[i].getFullPathName();

    return {};
}

/** The embedded pictures as PNG bytes in a table sorted by name hash (see KXNamedResources.h). */
int writeEmbeddedSource (const juce::File& target)
{
    struct Encoded
    {
        std::string name;
        uint32_t hash;
        juce::MemoryBlock png;
    };

    std::vector<Encoded> encoded;
    for (const auto& entry : getEmbeddedArtworkCatalogue())
    {
        juce::MemoryOutputStream bytes;
        if (! juce::PNGImageFormat().writeImageToStream (entry.draw(), bytes))
        {
            std::cerr << "kxartwork: cannot encode " << entry.name << "\n";
            return 1;
        }
        encoded.push_back ({ entry.name, hashResourceName (entry.name.c_str()), bytes.getMemoryBlock() });
    }
    std::stable_sort (encoded.begin(), encoded.end(), [] (const auto& a, const auto& b) { return a.hash < b.hash; });

    juce::MemoryOutputStream out;
    out << "// Drawn by kxartwork --embedded; do not edit.\n#include \"widgets/images/KXNamedResources.h\"\n\nnamespace\n{\n";
    for (size_t i = 0; i < encoded.size(); ++i)
    {
        out << "const unsigned char kData" << (int) i << "[] = {";
        const auto* bytes = static_cast<const unsigned char*> (encoded[i].png.getData());
        for (size_t b = 0; b < encoded[i].png.getSize(); ++b)
            out << ((b % 24) == 0 ? "\n" : "") << (int) bytes[b] << ",";
        out << "\n};\n";
    }
    out << "} // namespace\n\nconst KXNamedResource kKXNamedResources[] = {\n";
    for (size_t i = 0; i < encoded.size(); ++i)
        out << "    { \"" << juce::String (encoded[i].name) << "\", " << juce::String (encoded[i].hash) << "u, kData" << (int) i << ", "
            << (int) encoded[i].png.getSize() << " },\n";
    out << "};\n\nconst size_t kKXNumNamedResources = " << (int) encoded.size() << ";\n";

    // Written beside the target and renamed over it, so a stopped build never leaves half a file.
    const auto temporary = target.getSiblingFile (target.getFileName() + ".tmp");
    if (! target.getParentDirectory().createDirectory() || ! temporary.replaceWithData (out.getData(), out.getDataSize())
        || ! temporary.moveFileTo (target))
    {
        std::cerr << "kxartwork: cannot write " << target.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2 || (juce::String (argv[1]) == "--embedded" && argc != 3))
    {
        std::cerr << "usage: kxartwork <resources folder>...\n       kxartwork --embedded <source file>\n";
        return 2;
    }

    if (juce::String (argv[1]) == "--embedded")
        return writeEmbeddedSource (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));

    std::vector<juce::File> folders;
    for (int i = 1; i < argc; ++i)
        folders.emplace_back (juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]));

    const auto catalogue = getArtworkCatalogue();

    // Pictures with text are drawn here first (JUCE's font caches are not for several threads);
    // the rest is drawn, and everything encoded, by one worker per core.
    std::vector<std::optional<juce::Image>> drawn (catalogue.size());
    for (size_t i = 0; i < catalogue.size(); ++i)
        if (catalogue[i].drawsText)
            drawn[i] = catalogue[i].draw();

    std::vector<juce::String> errors (catalogue.size());
    std::atomic<size_t> next { 0 };
    auto work = [&]
    {
        for (size_t i = next++; i < catalogue.size(); i = next++)
        {
            const auto image = drawn[i] ? *drawn[i] : catalogue[i].draw();
            errors[i] = writeEverywhere (catalogue[i], image, folders);
            drawn[i].reset();
        }
    };

    std::vector<std::thread> workers;
    for (unsigned int n = juce::jmax (1u, std::thread::hardware_concurrency()); n > 0; --n)
        workers.emplace_back (work);
    for (auto& worker : workers)
        worker.join();

    // Text leaves JUCE's font caches behind, which its debug builds report as leaks at exit; no
    // JUCE initialiser runs in this tool to release them.
    juce::DeletedAtShutdown::deleteAll();

    int failures = 0;
    for (const auto& error : errors)
        if (error.isNotEmpty())
        {
            std::cerr << "kxartwork: " << error << "\n";
            ++failures;
        }

    return failures == 0 ? 0 : 1;
}
