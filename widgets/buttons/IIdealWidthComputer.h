#pragma once

/** How layout code asks a control how wide it wants to be for a given height. */
class IIdealWidthComputer
{
public:
    virtual ~IIdealWidthComputer() = default;

    /** The preferred width at height; 1 means no preference. */
    virtual int computeIdealWidth (int height) = 0;
};
