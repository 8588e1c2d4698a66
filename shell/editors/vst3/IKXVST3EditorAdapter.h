#pragma once

#include "shell/view/IKXEditorAdapter.h"

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/vst/vsttypes.h"

#include <cstdint>

class IQRAPlugIn;

namespace Steinberg::Vst
{
class EditController;
class IComponentHandler;
} // namespace Steinberg::Vst

/**
    What the VST3 editor (KXVST3Editor) needs of the effect that made it. The effect implements
    it; the editor reaches the effect only through it, so the editor code never needs the
    effect's class and the arrow between them runs one way, effect to editor.

    Threads: as the effect's own calls of the same names; the editor calls them on the message
    thread.
*/
class IKXVST3EditorAdapter : public IKXEditorAdapter
{
public:
    /** The edit controller the view is the view of. The view holds a counted reference to it
        (addRef in its constructor, release in its destructor). */
    virtual Steinberg::Vst::EditController* getEditController() = 0;

    /** The host's component handler (null before the host set one). */
    virtual Steinberg::Vst::IComponentHandler* getHostHandler() = 0;

    /** The effect's current instance (null before initialize). */
    virtual IQRAPlugIn* getPlugIn() const = 0;

    /** The channel count of the main input or output bus (0 when there is none). */
    virtual int32_t getMainBusChannelCount (bool input) = 0;

    /** The sample rate of the processing set-up (0 before one) and the latest host tempo. */
    virtual double getSampleRate() const = 0;
    virtual double getTempo() const = 0;

    /** A plain value made by the editor: applied to the instance and sent to the host as a
        performed edit. */
    virtual void performParameterEdit (uint32_t parameterId, double plainValue) = 0;

    /** The start (by the instance's index) and the end (by id) of an edit gesture. */
    virtual Steinberg::tresult beginEditMapped (int32_t index) = 0;
    virtual Steinberg::tresult endParameterEdit (uint32_t parameterId) = 0;

    /** Tells the host the instance's latency when it was not told it yet. */
    virtual void reportLatencyIfChanged() = 0;

protected:
    ~IKXVST3EditorAdapter() = default;
};
