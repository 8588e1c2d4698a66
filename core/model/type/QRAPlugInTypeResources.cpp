// The resource, implementation and link side of QRAPlugInType.

#include "core/model/QRAPlugInType.h"

#include "core/model/IQRAPlugInEnvironment.h"
#include "core/model/type/KXResourcePaths.h"
#include "core/support/KXLog.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace
{
// Includes the terminator, so a path longer than 1023 bytes is cut.
constexpr int32_t kNativeObjectPathSize = 1024;

struct DefaultLink
{
    const char* key;
    const char* label; // appended to the product name when it starts with a blank
    uint32_t kind;
};

// addDefaultLinks appends the links in this order.
constexpr DefaultLink kDefaultLinks[] = {
    { "kxsite", "Vorlund Website", 8 },
    { "kxsupport", "Vorlund Tech Support", 0 },
    { "kxfaq", "Vorlund FAQs", 8 },
    { "prod", " Product Page", 4 },
    { "um", " Users Guide [PDF]", 8 },
};

// Decides which characters of the full name survive in the .dox file name; "Comp (Mono)" becomes
// "Comp(Mono)". The cast is needed because isalnum is undefined for negative char values.
bool isDoxNameCharacter (char c)
{
    return std::isalnum (static_cast<unsigned char> (c)) != 0 || c == '(' || c == ')' || c == '-';
}
} // namespace

//==============================================================================
QRAImplementationHandle QRAPlugInType::loadSharcImplementation()
{
    // A null answer makes QueryImplementation log its error.
    return nullptr;
}

QRAImplementationHandle QRAPlugInType::loadSharcImplementationAlt()
{
    return loadSharcImplementation();
}

QRAImplementationHandle QRAPlugInType::loadNativeImplementation (QRARuntimeArchitecture architecture)
{
    if (mEnvironment == nullptr)
        return nullptr;

    // The name is relative to the resources folder: type code text "ZKD1" gives
    // "build/ZKD1_mac.dspobj" for the plain native architecture and "build/ZKD1_3d.dspobj" for the
    // 3d one.
    const auto name = "build/" + getNativeObjectFileName (architecture);

    char path[kNativeObjectPathSize];
    copyPathForResource (name.c_str(), path, kNativeObjectPathSize);

    return mEnvironment->loadImplementationFile (architecture, path);
}

QRAImplementationHandle QRAPlugInType::loadImplementation (QRARuntimeArchitecture architecture)
{
    switch (architecture)
    {
        case kQRAArchitectureSharc: return loadSharcImplementation();
        case kQRAArchitectureSharcAlt: return loadSharcImplementationAlt();
        case kQRAArchitectureNativeObject:
        case kQRAArchitectureNativeObject3d: return loadNativeImplementation (architecture);
        // Answering null here keeps other architectures away from getNativeObjectFileName, which
        // throws for them.
        default: return nullptr;
    }
}

QRAImplementationHandle QRAPlugInType::QueryImplementation (QRARuntimeArchitecture architecture)
{
    if (architecture >= 0 && static_cast<uint32_t> (architecture) < mArchitectureCount)
    {
        // The cache is sized on first use, with null meaning not loaded. This must come before the
        // reference below is taken, since a resize can move the elements.
        if (mImplementationCache.size() < mArchitectureCount)
            mImplementationCache.resize (mArchitectureCount, nullptr);

        auto& cached = mImplementationCache[static_cast<size_t> (architecture)];
        if (cached != nullptr)
            return cached;

        // A failed load leaves the entry null, so the next query tries again; a successful one is
        // kept and returned from then on.
        cached = loadImplementation (architecture);
        if (cached != nullptr)
            return cached;
    }

    logMessage (1,
                "Error: QRAPlugInType::QueryImplementation for isa %d in '%s' not implemented!\n",
                architecture,
                getName (0).c_str());
    return nullptr;
}

std::string QRAPlugInType::getNativeObjectFileName (QRARuntimeArchitecture architecture)
{
    if (architecture == kQRAArchitectureNativeObject)
        return getTypeCodeText() + "_mac.dspobj";

    if (architecture == kQRAArchitectureNativeObject3d)
        return getTypeCodeText() + "_3d.dspobj";

    throw std::invalid_argument ("Invalid QRARuntimeArchitecture: RTA is not defined.");
}

std::string QRAPlugInType::getTypeCodeText()
{
    // Four characters and the terminator, taken from the highest byte down: 0x5A4B4431 reads
    // "ZKD1".
    char text[5];
    std::snprintf (text,
                   sizeof (text),
                   "%c%c%c%c",
                   static_cast<char> (mTypeCode >> 24),
                   static_cast<char> (mTypeCode >> 16),
                   static_cast<char> (mTypeCode >> 8),
                   static_cast<char> (mTypeCode));

    // A zero byte ends the text there.
    return std::string (text, std::char_traits<char>::length (text));
}

//==============================================================================
void QRAPlugInType::makeMetadataPath (uint32_t typeCode, std::string& path, std::string& fileName)
{
    fileName.clear();
    // All four bytes go in, zero bytes included, unlike getTypeCodeText, which stops at the first.
    // A name with a zero byte does not resolve, so the path then becomes the failure text.
    for (int shift = 24; shift >= 0; shift -= 8)
        fileName.push_back (static_cast<char> (typeCode >> shift));

    fileName += ".pluginmd";
    path = getPathForResource ("metadata/" + fileName);
}

void QRAPlugInType::readMetadata (KX::PortableString& text)
{
    std::string path, fileName;
    makeMetadataPath (mTypeCode, path, fileName);

    // The failure text is not a file of ours; opening it would read whatever lies in the
    // current folder under that name.
    if (! isResolvedResourcePath (path))
        return;

    std::ifstream file (path, std::ios::binary);
    if (! file.is_open())
        return;

    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    const std::string contents ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    // On a read error or an empty file the caller's text stays as it was. Otherwise the contents
    // are taken up to the first zero byte.
    if (! file.bad() && ! contents.empty())
        text.assign (contents.c_str());
}

void QRAPlugInType::getMetadataPath (KX::PortableString& path)
{
    std::string resolved, fileName;
    makeMetadataPath (mTypeCode, resolved, fileName);
    // For a missing file the caller receives the text of kResourcePathFailed, so the result needs
    // checking with isResolvedResourcePath before it is opened.
    path.assign (resolved.c_str());
}

QRAMetadataHandle QRAPlugInType::getMetadataHandle()
{
    // Parsing waits for the first request and the handle is then reused. While it is still null,
    // each call with an environment reads and parses again.
    if (mMetadataHandle == nullptr && mEnvironment != nullptr)
    {
        KX::PortableString text;
        readMetadata (text);
        // Unavailable metadata reaches the parser as an empty string instead of a null pointer.
        mMetadataHandle = mEnvironment->parseMetadata (text.get() != nullptr ? text.get() : "");
    }

    return mMetadataHandle;
}

//==============================================================================
const char* QRAPlugInType::getDoxResourcePath()
{
    std::string name;
    for (const char c : getFullName (0))
        if (isDoxNameCharacter (c))
            name.push_back (c);

    name += ".dox";

    // The lock covers the update of the member that backs the returned pointer. That pointer holds
    // only until a later call assigns the member again, so callers should copy the text if they
    // keep it.
    const std::lock_guard<std::mutex> lock (mDoxPathLock);
    mDoxResourcePath = getPathForResource (name);
    return mDoxResourcePath.empty() ? nullptr : mDoxResourcePath.c_str();
}

//==============================================================================
std::vector<QRAPlugInLink> QRAPlugInType::getLinks()
{
    return mLinks;
}

std::string QRAPlugInType::makeLinkURL (const std::string& key, const std::string& version, const std::string& productCode)
{
    return std::string ("https://") + kLinkRedirectHost + "/l/?l=" + key + "&v=" + version + "&p=" + productCode;
}

// Appends to the links already present, so a second call would list each default link twice.
void QRAPlugInType::addDefaultLinks()
{
    const auto productCode = getProductCode();
    const auto productName = getProductName();
    const auto version = getVersionString();

    for (const auto& link : kDefaultLinks)
    {
        // The leading blank does two jobs: it marks labels that need the product name and
        // separates the two. Product "Comp" gives "Comp Product Page", while "Vorlund FAQs" stays
        // unchanged.
        const std::string label = link.label[0] == ' ' ? productName + link.label : std::string (link.label);
        mLinks.push_back ({ makeLinkURL (link.key, version, productCode), label, link.kind });
    }
}
