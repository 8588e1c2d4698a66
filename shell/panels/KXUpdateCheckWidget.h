#pragma once

#include "core/presets/library/KXProcessLauncher.h"
#include "shell/panels/KXPluginCheckForUpdateService.h"
#include "shell/panels/KXUpdateCheckThread.h"
#include "widgets/base/KXWidget.h"

#include <memory>

/**
    The older update-check widget (widget type 34): a clickable area over a panel's artwork that
    makes its own, shorter request when it is made, and opens the update's download address in
    the user's browser when one came back. It paints nothing. Message thread.
*/
class KXUpdateCheckWidget : public KXWidget
{
public:
    /** Builds the request and starts its own worker ("KX Update Check"; no request when the
        update check is switched off). product null or empty: "Fennelkit". */
    explicit KXUpdateCheckWidget (const char* product);

    /** Stops the worker, waiting for it at most the configured stop wait; an answer that comes
        later is dropped. */
    ~KXUpdateCheckWidget() override;

    void paint (juce::Graphics&) override {}
    void mouseDown (const juce::MouseEvent&) override;

    /** The request: the endpoint with the form fields as parameters. */
    const juce::URL& getRequestURL() const { return mRequestURL; }
    const KXFormFields& getRequestFields() const { return mFields; }

    bool hasUpdate() const { return mHasUpdate; }
    bool hasUpdateURL() const { return mHasUpdateURL; }
    bool isBeta() const { return mIsBeta; }
    juce::String getUpdateVersion() const { return mUpdateVersion; }
    juce::URL getUpdateURL() const { return mUpdateURL; }
    KXUpdateCheckThread* getWorker() const { return mWorker.get(); }

    /** Test seam: how the download link is started (xdg-open by default). */
    void setLinkLauncher (KXProcessLauncher launcher) { mLauncher = std::move (launcher); }

    /** The worker's checked answer (message thread). */
    void answerArrived (const KXUpdateCheckAnswer& answer);

private:
    juce::URL mRequestURL;
    KXFormFields mFields;
    std::unique_ptr<KXUpdateCheckThread> mWorker;
    juce::URL mUpdateURL;
    juce::String mUpdateVersion;
    bool mHasUpdate = false;
    bool mHasUpdateURL = false;
    bool mIsBeta = false;
    KXProcessLauncher mLauncher = launchDetachedProcess;
};
