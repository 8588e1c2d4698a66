/*
  ==============================================================================

    SorvikSoundStudiosDIPlugInType: one channel layout of the DI product.

  ==============================================================================
*/

#pragma once

#include "core/model/QRAPlugInType.h"

#include <cstdint>

/**
    One variant of the DI product: mono (I/O configuration 1, 'ZKD1') or stereo (2, 'ZKD2').

    The type owns its parameter set (a KX::SorvikSoundStudiosDIParameterSet) and accepts the
    presets and snapshots of both variants, so a session moves between mono and stereo
    without losing its settings. It creates SorvikSoundStudiosDI instances with its own
    environment and no processing host.

    Everything is set up in the constructor and only read afterwards, so the getters may be
    called from any thread.
*/
class SorvikSoundStudiosDIPlugInType : public QRAPlugInType
{
public:
    /** The product's 128-bit class identifier, as 32 hexadecimal digits. */
    static constexpr const char* kClassIdentifier = "8C3E5A1F0B7D4E62A9F1D3C5B7E90426";

    /** Category bits 0, 2 and 7. */
    static constexpr uint32_t kCategoryBits = 133;

    /** One implementation-cache entry per runtime architecture 0..14. */
    static constexpr uint32_t kArchitectureCount = 15;

    static constexpr const char* kUIName = "SorvikSoundStudiosDI UI";
    static constexpr const char* kMonoProcessingObject = "SorvikSoundStudiosDIMono065.qraobj";
    static constexpr const char* kStereoProcessingObject = "SorvikSoundStudiosDIStereo065.qraobj";

    /** The type of group (not owned) in environment (not owned) for ioConfiguration (1..6; the
        group makes 1 and 2) under typeCode. */
    SorvikSoundStudiosDIPlugInType (IQRAPlugInTypeGroup* group,
                                    IQRAPlugInEnvironment* environment,
                                    uint32_t ioConfiguration,
                                    uint32_t typeCode);

    ~SorvikSoundStudiosDIPlugInType() override;

    /** A new SorvikSoundStudiosDI of this type (owned by the caller); null when it cannot be
        allocated. Use createPlugInInstance, which also lists it in the group. */
    IQRAPlugIn* createPlugIn() override;

    /** What the environment loads for runtime architecture 1 from the layout's processing
        object ("SorvikSoundStudiosDIMono065.qraobj" for 1, "...Stereo065.qraobj" for 2, an
        empty path otherwise). Native processing never needs it; null without environment. */
    QRAImplementationHandle loadSharcImplementation() override;

    /** "SorvikSoundStudiosDI UI". */
    const char* getUIName() override;

    /**
        Kind 0 is the product's own editor, SorvikSoundStudiosDIUI, made by the factory the
        editor shell registers under kUIName (QRAPlugInEnvironment::setNamedPlugInUIFactory);
        null when none is registered or it cannot be made. Every other kind goes to the base
        (the environment's generic editor).
    */
    IKXPlugInUI* createPlugInUI (int32_t kind, IQRAPlugIn* plugIn) override;

    /** 1 mono, 2 stereo (4, 5, 6 for the wider layouts). */
    uint32_t getIOConfiguration() const { return mIOConfiguration; }

protected:
    uint32_t mIOConfiguration;
};
