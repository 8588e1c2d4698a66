#pragma once

#include "core/presets/library/KXPresetLocation.h"

#include <cstdint>

class IQRAPlugIn;
class KXGenericPreset;

/**
    The editor object of one plug-in instance, as the plug-in model sees it.

    Editors are made by the plug-in type (IQRAPlugInType::createPlugInUI) or, as the generic
    parameter editor, by the environment (IQRAPlugInEnvironment::createGenericPlugInUI). The
    editor shell owns each one and deletes it through this interface. An implementation's
    destructor first calls IQRAPlugIn::plugInUIClosed (this) on the instance that made it, so
    that the instance forgets its pointer before the editor dies.

    Called on the message thread, except where an operation says otherwise.
*/
class IKXPlugInUI
{
public:
    virtual ~IKXPlugInUI() = default;

    /** The instance's channel name, channel index or one of its info strings changed. */
    virtual void plugInInfoChanged() = 0;

    /** A change of the instance list or of one instance (kinds: 0 added, 1 removed, 2 info,
        3 parameters, 4 major or bypass change, 5 instance-group comment, 6 instance group). */
    virtual void plugInListChanged (int32_t kind, IQRAPlugIn* plugIn) = 0;

    /** An undo or redo puts a parameter value back. The editor applies it as a user gesture
        (begin, set from the editor, end), so the value travels through the host and back. */
    virtual void restoreParameterValue (int32_t index, double value) = 0;

    /** An undo or redo (flag non-zero) puts a whole preset back: the instance loads it, the
        editor refreshes, and the editor's host hears that every parameter changed. */
    virtual void loadPreset (const KXGenericPreset& preset, uint8_t flag) = 0;

    /** Passes the record to the instance's setCurrentPresetRef; nothing without an instance. */
    virtual void setCurrentPresetLocation (const KXPresetLocation& location) = 0;
};
