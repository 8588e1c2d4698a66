#pragma once

#include "shell/view/IKXEditorAdapter.h"

#include <cstdint>

class AudioEffect;
class IQRAPlugIn;

/**
    What the VST2 editor (KXShellVSTEffectEditor and its editor object KXShell_VST_GUI) needs of
    the effect that made it. The effect implements it; the editor reaches the effect only through
    it, so the editor code never needs the effect's class and the arrow between them runs one way,
    effect to editor.

    Threads: as the effect's own calls of the same names; the editor calls them on the message
    thread (the host's UI thread while the host drives the editor).
*/
class IKXVST2EditorAdapter : public IKXEditorAdapter
{
public:
    /** The effect record the editor is the editor of; it outlives the editor. */
    virtual AudioEffect* getEditedEffect() = 0;

    /** The effect's current instance (null before one is made). */
    virtual IQRAPlugIn* getPlugIn() const noexcept = 0;

    /** The channel counts of the current arrangement. */
    virtual int32_t getNumInputs() const noexcept = 0;
    virtual int32_t getNumOutputs() const noexcept = 0;

    /** The sample rate the host set. */
    virtual double getHostSampleRate() = 0;

    /** The host's musical position and tempo: 0 when the host answered both, 1 otherwise
        (outputs untouched). Whether the host sends time information at all. */
    virtual int32_t getPositionAndTempo (double& position, double& tempo) = 0;
    virtual bool hostSendsTimeInfo() = 0;

    /** The instance's index of a parameter id; -1 for an unknown id. */
    virtual int32_t mapParameterIndex (uint32_t parameterId) = 0;

    /** A change the editor made, in the host's normalised value: applied and told to the host. */
    virtual void setParameterAutomated (int32_t index, float value) = 0;

    /** The host's begin and end edit of a parameter id. */
    virtual bool beginParameterEdit (uint32_t parameterId) = 0;
    virtual bool endParameterEdit (uint32_t parameterId) = 0;

    /** The instance's latency may have changed: the host hears it in a call of its own. */
    virtual void announceLatency (uint32_t latencySamples) = 0;

    /** Asks the host to make its window this size (audioMasterSizeWindow); false when it did
        not. */
    virtual bool sizeWindow (int32_t width, int32_t height) = 0;

protected:
    ~IKXVST2EditorAdapter() = default;
};
