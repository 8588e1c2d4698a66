// kxartwork: draws every picture the plug-in bundles carry and writes it into each resources
// folder named on the command line. Run by the build; nothing is copied from elsewhere.
#include "tools/kxartwork/KXArtworkCatalogue.h"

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
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: kxartwork <resources folder>...\n";
        return 2;
    }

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

    int failures = 0;
    for (const auto& error : errors)
        if (error.isNotEmpty())
        {
            std::cerr << "kxartwork: " << error << "\n";
            ++failures;
        }

    return failures == 0 ? 0 : 1;
}
