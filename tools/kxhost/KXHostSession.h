#pragma once

#include "tools/kxhost/KXHostOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <iosfwd>
#include <memory>

/** One run of kxhost: loads the plug-in through JUCE's VST 3 or VST 2 hosting, describes it,
    applies the parameter values and renders the signal through it.

    Runs on the thread that owns JUCE's message manager (the tool's main thread). Every result
    goes to the output stream, every problem to the error stream; the exit codes are kOk, kUsage,
    kLoadFailed and kRunFailed.
*/
class KXHostSession
{
public:
    static constexpr int kOk = 0;
    static constexpr int kUsage = 1;
    static constexpr int kLoadFailed = 2;
    static constexpr int kRunFailed = 3;

    KXHostSession (KXHostOptions options, std::ostream& out, std::ostream& err);
    ~KXHostSession();

    /** Does everything the options ask for; returns the exit code. */
    int run();

private:
    int load();
    void describe();
    int applyParameters();
    int loadState();
    int saveState();
    int editorShot();
    int configureChannels (int& numChannels);
    int render (int numChannels);

    juce::AudioProcessorParameter* findParameter (const std::string& name) const;

    KXHostOptions mOptions;
    std::ostream& mOut;
    std::ostream& mErr;
    juce::AudioPluginFormatManager mFormats;
    std::unique_ptr<juce::AudioPluginInstance> mPlugin;
    juce::String mFormatName;
};
