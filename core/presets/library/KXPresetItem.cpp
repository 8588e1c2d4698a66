/*
 * Implements a node of the preset tree as a leaf: the child queries answer zero or null here, and
 * a folder overrides them. getUniqueId goes through getPreset, which opens the file named by
 * getPath, so asking for an id may read from disk and fill the cache. The path follows the current
 * parent links, whereas the display name is composed once, at construction.
 */
#include "core/presets/library/KXPresetItem.h"

#include "core/presets/KXGenericPreset.h"
#include "core/presets/KXGenericPresetStream.h"
#include "core/presets/StdFileStream.h"
#include "core/presets/library/KXPresetFolder.h"
#include "core/presets/library/KXPresetPaths.h"

namespace
{
std::string makeDisplayName (const std::string& name, const KXPresetFolder* parent, bool isFactory)
{
    std::string displayName = isFactory ? "Factory > " : "User > ";
    if (parent != nullptr)
        displayName += parent->getName() + " > ";
    return displayName + name;
}
} // namespace

// Members are initialised in the order the class declares them, so mDisplayName is built from name
// before mName moves it away. Swapping those two declarations would build the display name from a
// moved-from string.
KXPresetItem::KXPresetItem (std::string name, std::string fileName, uint32_t number, KXPresetFolder* parent, bool isFactory)
    : mParent (parent),
      mDisplayName (makeDisplayName (name, parent, isFactory)),
      mName (std::move (name)),
      mFileName (std::move (fileName)),
      mNumber (number),
      mIsFactory (isFactory)
{
}

KXPresetItem::~KXPresetItem() = default;

bool KXPresetItem::isFolder() const
{
    return false;
}

uint32_t KXPresetItem::getNumChildren() const
{
    return 0;
}

uint32_t KXPresetItem::getNumFolders() const
{
    return 0;
}

KXPresetItem* KXPresetItem::getChild (uint32_t) const
{
    return nullptr;
}

KXPresetItem* KXPresetItem::getPresetChild (uint32_t) const
{
    return nullptr;
}

const std::string& KXPresetItem::getFileName() const
{
    return mFileName;
}

std::string KXPresetItem::getPath() const
{
    return mParent != nullptr ? joinPath (mParent->getPath(), mFileName) : mFileName;
}

// mDisplayName keeps the name given at construction, so an order based on it does not change here.
void KXPresetItem::setName (std::string name)
{
    mName = std::move (name);
}

const std::string& KXPresetItem::getName() const
{
    return mName;
}

const std::string& KXPresetItem::getDisplayName() const
{
    return mDisplayName;
}

uint32_t KXPresetItem::getNumber() const
{
    return mNumber;
}

uint64_t KXPresetItem::getUniqueId()
{
    const auto* preset = getPreset();
    return preset != nullptr ? preset->getUniqueId() : 0;
}

KXGenericPreset* KXPresetItem::getPreset()
{
    if (mPreset != nullptr)
        return mPreset.get();

    StdFileStream stream (getPath(), StdFileStream::Mode::read);
    if (! stream.isOpen())
        return nullptr;

    // Reading into a local record keeps mPreset null when the read fails, and the partly filled
    // record is freed on return.
    auto preset = std::make_unique<KXGenericPreset>();
    if (! readGenericPreset (*preset, stream))
        return nullptr;

    mPreset = std::move (preset);
    return mPreset.get();
}

void KXPresetItem::setPreset (std::unique_ptr<KXGenericPreset> preset)
{
    mPreset = std::move (preset);
}

bool KXPresetItem::isUserItem() const
{
    return ! mIsFactory;
}

bool KXPresetItem::isFactoryItem() const
{
    return mIsFactory;
}

KXPresetItem* KXPresetItem::findByFileName (const std::string& path)
{
    return path == mFileName ? this : nullptr;
}
