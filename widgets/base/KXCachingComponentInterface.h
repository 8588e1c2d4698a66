#pragma once

/**
    Marks the component that widgets render their cached images from: the flag is true while a
    widget paints the component tree into its cache, so the tree can tell a cache rendering from
    a real paint. Widgets find the implementer among their parents.
*/
class KXCachingComponentInterface
{
public:
    virtual ~KXCachingComponentInterface() = default;

    bool mRenderingCache = false;
};
