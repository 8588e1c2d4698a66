#pragma once

#include "platform/vst2/KXVst2Abi.h"

class AudioEffect;

/**
    The editor of one VST2 effect.

    An effect that has an editor attaches it with AudioEffect::setEditor; the effect's dispatcher
    then routes the host's editor requests here: effEditGetRect to getRect, effEditOpen to open
    (with the host's parent window), effEditClose to close, effEditIdle to idle and effEditKeyDown/effEditKeyUp to onKeyDown/onKeyUp. Derived editors override those
    and call the base versions, which keep track of the parent window.

    All calls arrive on the host's GUI thread.
*/
class AEffEditor
{
public:
    /** Creates an editor of the given effect, not yet open. The effect must outlive the editor. */
    explicit AEffEditor (AudioEffect* effect = nullptr);

    virtual ~AEffEditor();

    /** Answers the editor's size: sets *rect to a rectangle that stays valid while the editor
        lives and returns true. The base has no size: it sets *rect to null and returns false. */
    virtual bool getRect (ERect** rect);

    /** Opens the editor inside the host's window (an X11 window id on Linux). The base only
        remembers the window and returns false; derived editors return true once they show. */
    virtual bool open (void* parentWindow);

    /** Closes the editor; the base forgets the host's window. */
    virtual void close();

    /** True between open and close. */
    virtual bool isOpen() const;

    /** effEditIdle: the host's periodic call on its GUI thread while the editor is open; the
        base does nothing. */
    virtual void idle();

    /** effEditKeyDown / effEditKeyUp: a key the user typed while the host's window had the
        keyboard. True when the editor used it (the host then leaves it alone); the base uses
        none. */
    virtual bool onKeyDown (const KXVST2::VstKeyCode& key);
    virtual bool onKeyUp (const KXVST2::VstKeyCode& key);

    /** The effect this editor belongs to. */
    AudioEffect* getEffect() const noexcept { return mEffect; }

    /** The host's window given to open; null while closed. */
    void* getSystemWindow() const noexcept { return mSystemWindow; }

protected:
    AudioEffect* mEffect = nullptr;
    void* mSystemWindow = nullptr;
};
