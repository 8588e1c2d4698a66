#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

/** What the command line of kxhost asks for.

    kxhost <plug-in> [--param name=value]... [--in file.wav | --signal kind[:args]] [--seconds s]
           [--rate hz] [--channels n] [--block n] [--out file.wav] [--info]
           [--load-state file] [--save-state file] [--editor-shot file.png]

    The plug-in is a .vst3 bundle or a VST 2 .so. A parameter is named by its name or its host id;
    its value is text in the plug-in's own format ("6", "6 dB"), or "@" and a normalised value
    from 0 to 1 ("@0.75") for plug-ins that cannot read their own texts. A text the plug-in does
    not read, or a number outside the parameter's range, stops the run before anything renders;
    nothing is clamped. Signals: sine[:hz[:dBFS]],
    noise[:dBFS], impulse. --info lists the plug-in and renders nothing. --load-state restores the
    plug-in's state (as the host saved it: a VST 3 state or a VST 2 bank) before the parameters are
    set; --save-state writes it once everything else is done. --editor-shot opens the plug-in's
    editor in a window of the current X display, lets it paint and saves a picture of the window
    as PNG.
*/
struct KXHostOptions
{
    std::string mPluginPath;
    std::vector<std::pair<std::string, std::string>> mParameters;
    std::string mInputFile;
    std::string mSignal = "sine";
    std::string mOutputFile;
    std::string mLoadStateFile;
    std::string mSaveStateFile;
    std::string mEditorShotFile;
    double mSeconds = 1.0;
    double mSampleRate = 48000.0;
    int mChannels = 0; ///< 0: the plug-in's main input width
    int mBlockSize = 512;
    bool mInfoOnly = false;

    /** The options of a command line, or nothing with the reason in error. */
    static std::optional<KXHostOptions> parse (const std::vector<std::string>& args, std::string& error);

    /** The usage text. */
    static const char* getUsage();
};
