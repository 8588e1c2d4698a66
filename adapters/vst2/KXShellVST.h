#pragma once

#include "adapters/vst2/KXShellVSTEffectBase.h"
#include "core/model/QRATransportSource.h"

#include <memory>

/**
    The VST2 effect of the product: chooses the plug-in type from the input channel count (1
    mono, 2 stereo), creates the instance through it and carries the previous instance's state
    over when the count changes (resume after a new speaker arrangement).

    It also supplies the resets of the effect base and answers a host's request for the VST3
    class id (vendorSpecific 'stCA' or 'stCa' with 'FUID').

    The latest KXShellVST constructed answers the tempo getter of gVST2Environment with its
    host's tempo; its destructor withdraws the getter only while it is still the one installed,
    and waits for a call of it that is asking its host at that moment.
*/
class KXShellVST : public KXShellVSTEffectBase
{
public:
    /** Creates the first instance (stereo), takes the product's names and codes from it and
        installs this effect as the tempo source of gVST2Environment. */
    explicit KXShellVST (audioMasterCallback audioMaster);

    ~KXShellVST() override;

    /** 'stCA' / 'stCa' with 'FUID' and a buffer: copies the VST3 class id's 16 bytes and
        answers 1; everything else goes to the base. */
    VstIntPtr vendorSpecific (VstInt32 selector, VstIntPtr value, void* ptr, float opt) override;

    void resetProcessing() override;
    void resetInstance() override;
    /** The parameter side of the reset sequence: sample rate, invalidated parameters. */
    void resetAfterStall() override;

    /** The engine side: the instance's processing reset. */
    void resetEngineAfterStall() override;

    /** instantiatePlugInForChannels. */
    void instantiatePlugIn() override;

    /** Re-creates the instance when the input channel count changed since the last time. */
    void instantiatePlugInForChannels();

    /** The type index of the current instance; -1 before the first. */
    int32_t getTypeIndex() const noexcept { return mTypeIndex; }

private:
    /** The reset sequence: sample rate, invalidated parameters, processing reset. */
    void runResetSequence();

    int32_t mTypeIndex = -1;
    std::shared_ptr<QRATransportSource<KXShellVST>> mTempoSource;
};
