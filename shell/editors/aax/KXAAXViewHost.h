#pragma once

#include "platform/aax/AAX_Types.h"
#include "shell/editors/aax/KXAAXCallGate.h"
#include "shell/view/KXShell_GUI.h"

#include <atomic>
#include <cstdint>
#include <memory>

class AAX_CEffectGUI;
class AAX_IController;
class KXEditorEmbedding;
class KXShell_AAX_GUI;

/**
    The AAX editor's side on the message thread: the KXShell_GUI its view talks to. It owns the
    view and the view's embedding in the host's window, and reaches the editor (and through it
    the effect, its instance and the host's objects) only while it is not cut off.

    The editor cuts it off when the host uninitialises or deletes the editor (cutOff, on the
    host's thread). The cut waits for an access to the editor or the effect in progress (our own
    code; the effect's requests in it are posts, see KXShell_EffectParameters), never for the
    message thread to take up work, so a busy message thread cannot make it wait. The view's
    calls into the host's container, controller and transport (a resize, the modifiers and a
    parameter click, the rate, the stem formats, the tempo) are the host's to run, and a host
    may hold one until its own thread is free, the thread that is cutting this off: the cut does
    not wait for them (KXAAXCallGate::HostCall). Each reads the host's object inside the
    reach and, once the host returns, reads nothing of the editor; a call the view makes after
    another (the click after the modifiers) goes only while not cut off. No lock is held during
    an access (KXAAXCallGate), so an access takes the instance's locks in whatever order its call
    needs. From then on the view's calls answer as without an effect (no instance, no host), and
    nothing of the editor is reached. The object lives on, shared with the work handed to the
    message thread, until that work has deleted the view there.

    Threads: cutOff, isCutOff and isInHostCall on any thread; everything else on the message
    thread. Accesses nest on the message thread (the host's at-once answer to an edit comes back
    into the view).
*/
class KXAAXViewHost : public KXShell_GUI
{
public:
    explicit KXAAXViewHost (KXShell_AAX_GUI& editor);
    ~KXAAXViewHost() override;

    /** Nothing reaches the editor once this returns; an access in progress on the message
        thread ends first. */
    void cutOff();

    /** Whether cutOff was called. */
    bool isCutOff() const noexcept { return mCutOff.load(); }

    /** Whether a call the view made into the host is in progress (the message thread is then
        the host's until it returns). */
    bool isInHostCall() const;

    /** The view leaves the host's window and its holder goes. */
    void takeViewOut();

    /** The view leaves the host's window and is deleted. */
    void deleteView();

    /** The view's holder in the host's window (null when not shown). */
    std::unique_ptr<KXEditorEmbedding> embedding;
    /** Its native window, readable from the host's thread for a rescue. */
    std::atomic<uint64_t> embeddedWindow { 0 };

    //==============================================================================
    /** @name KXShell_GUI: the editor's answers while not cut off, neutral ones after */
    void coefficientsChanged() override;
    void updateLatency() override {}
    IQRAPlugIn* getPlugIn() override;
    bool setViewContainerSize (int height, int width) override;
    void setTooltipsEnabled (bool enabled) override;
    double getSampleRate() override;
    double getTempo() override;
    int getNumInputChannels() override;
    int getNumOutputChannels() override;
    bool handleParameterMouseDown (uint32_t parameterId, const juce::MouseEvent& event) override;
    void performParameterEdit (uint32_t parameterId, double value) override;
    void parameterChangedByHost (int, double) override {}
    double refreshParameter (uint32_t parameterId) override;
    void beginEdit (uint32_t parameterId) override;
    void endEdit (uint32_t parameterId) override;

private:
    /** fn (editor) while not cut off, else neutral; the cut waits for it. */
    template <typename Result, typename Fn>
    Result reach (Result neutral, Fn&& fn);
    template <typename Fn>
    void reach (Fn&& fn);
    /** call (host's object) for the object the editor holds (its container, controller or
        transport, read inside the reach) while not cut off, else neutral; the cut does not wait
        for the call. */
    template <typename Result, typename Object, typename Call>
    Result callHost (Result neutral, Object* (AAX_CEffectGUI::*object)() const noexcept, Call&& call);
    /** The channel count of the stem format the controller answers with stemFormat (0 when cut
        off or without an answer). */
    int channelsOf (AAX_Result (AAX_IController::*stemFormat) (AAX_EStemFormat*) const);

    KXShell_AAX_GUI& mEditor;
    /** Every reach into the editor is a pass; cutOff closes it. */
    KXAAXCallGate mReach;
    std::atomic<bool> mCutOff { false };
};
