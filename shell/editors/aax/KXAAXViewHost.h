#pragma once

#include "shell/editors/aax/KXAAXCallGate.h"
#include "shell/view/KXShell_GUI.h"

#include <atomic>
#include <cstdint>
#include <memory>

class KXEditorEmbedding;
class KXShell_AAX_GUI;

/**
    The AAX editor's side on the message thread: the KXShell_GUI its view talks to. It owns the
    view and the view's embedding in the host's window, and reaches the editor (and through it
    the effect, its instance and the host's objects) only while it is not cut off.

    The editor cuts it off when the host uninitialises or deletes the editor (cutOff, on the
    host's thread): the cut waits for an access in progress, never for the message thread to
    take up work, so a busy message thread cannot make it wait. No lock is held during an
    access (KXAAXCallGate), so an access takes the instance's locks in whatever order its call
    needs. From then on the view's calls
    answer as without an effect (no instance, no host), and nothing of the editor is reached.
    The object lives on, shared with the work handed to the message thread, until that work has
    deleted the view there.

    Threads: cutOff and isCutOff on any thread; everything else on the message thread. Accesses
    nest on the message thread (the host's at-once answer to an edit comes back into the view).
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

    KXShell_AAX_GUI& mEditor;
    /** Every reach into the editor is a pass; cutOff closes it. */
    KXAAXCallGate mReach;
    std::atomic<bool> mCutOff { false };
};
