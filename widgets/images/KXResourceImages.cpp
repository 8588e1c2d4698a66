/*
 * Turns a resource name into a file in the bundle's resources folder and, for pictures, into a
 * decoded image. The name is checked component by component before a path is built from it. A
 * refused name or an unknown folder yields an empty juce::File, which loadResourceImage answers
 * with a null image. Decoded pictures are shared through JUCE's image cache.
 */
#include "widgets/images/KXResourceImages.h"

#include "core/model/type/KXResourcePaths.h"
#include "core/support/KXLog.h"
#include "widgets/images/KXDefaultImageFormats.h"

#include <string_view>

namespace
{
juce::File getResourcesFolder()
{
    const auto folder = KX::getResourcesFolder();
    if (folder.empty() || ! juce::File::isAbsolutePath (folder))
        return {};

    return juce::File (folder);
}

bool isCleanComponent (std::string_view part)
{
    if (part.empty() || part == "." || part == "..")
        return false;

    // Without the cast, UTF-8 bytes above 0x7f would be negative where char is signed and would be
    // refused as control characters.
    for (const auto c : part)
        if (static_cast<unsigned char> (c) < 0x20 || c == 0x7f || c == '\\')
            return false;

    return true;
}
} // namespace

bool isAcceptableResourceName (const std::string& name)
{
    if (name.empty())
        return false;

    std::string_view rest (name);
    for (;;)
    {
        // A leading, doubled or trailing slash leaves an empty component: "knobs/" gives "knobs"
        // and then "", which is refused.
        const auto slash = rest.find ('/');
        if (! isCleanComponent (rest.substr (0, slash)))
            return false;

        if (slash == std::string_view::npos)
            return true;

        rest.remove_prefix (slash + 1);
    }
}

juce::File getBundleFolder()
{
    const auto resources = getResourcesFolder();
    if (resources == juce::File())
        return {};

    return resources.getParentDirectory().getParentDirectory();
}

juce::File getResourceFile (const std::string& name)
{
    if (! isAcceptableResourceName (name))
    {
        // Control characters are masked so that a refused name cannot break the log line.
        std::string printable (name);
        for (auto& c : printable)
            if (static_cast<unsigned char> (c) < 0x20 || c == 0x7f)
                c = '?';

        logMessage (1, "Resource name refused: \"%s\"\n", printable.c_str());
        return {};
    }

    const auto resources = getResourcesFolder();
    if (resources == juce::File())
    {
        logMessage (1, "Resource \"%s\": the plug-in bundle was not found\n", name.c_str());
        return {};
    }

    return resources.getChildFile (juce::String::fromUTF8 (name.data(), (int) name.size()));
}

juce::Image loadResourceImage (const std::string& name)
{
    const auto file = getResourceFile (name);
    if (file == juce::File())
        return {};

    // JUCE's cache keys files by their path's hash; decode through our list, which knows WebP.
    const auto hashCode = file.hashCode64();
    auto image = juce::ImageCache::getFromHashCode (hashCode);
    if (image.isNull())
    {
        image = KXDefaultImageFormats::loadFrom (file);
        // Only a valid picture is cached, so a failed load is tried again on the next call.
        if (image.isValid())
            juce::ImageCache::addImageToCache (image, hashCode);
    }

    return image;
}
