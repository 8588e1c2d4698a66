/*
 * Drives one plug-in from file to result: run() loads it, settles the channel count, prepares it,
 * applies a state and then single values, and prepares it again when either was given. It then
 * prints the plug-in's figures, pictures its editor if asked, renders a signal and saves the
 * state. The steps share mPlugin, which load() fills and the later ones use without testing it, so
 * load() has to come first and succeed. Each step that can fail returns an exit code, and the
 * first that is not kOk ends the run.
 */
#include "tools/kxhost/KXHostSession.h"

#include "tools/kxhost/KXHostParameterText.h"
#include "tools/kxhost/KXLevelMeter.h"
#include "tools/kxhost/KXTestSignal.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <ostream>

namespace
{
// Fills a printf pattern with up to four doubles, so the pattern may hold floating-point
// conversions alone. Arguments beyond those the pattern uses are ignored, which is what lets the
// defaults stand. snprintf cuts the text at 255 characters and still terminates it.
std::string format (const char* pattern, double a, double b = 0.0, double c = 0.0, double d = 0.0)
{
    char text[256];
    std::snprintf (text, sizeof (text), pattern, a, b, c, d);
    return text;
}

/** A normalised value, the whole text a number from 0 to 1. */
std::optional<float> parseNormalised (const std::string& text)
{
    char* end = nullptr;
    const double value = std::strtod (text.c_str(), &end);
    // Each test closes a gap that strtod leaves: an empty text converts to 0 with end on the
    // terminator, "0.5x" stops at the x, and "nan" would pass both range tests because comparisons
    // with NaN are false. So "0.25" gives 0.25, while "1.01" and "-0.1" give nothing.
    if (text.empty() || end == nullptr || *end != '\0' || ! std::isfinite (value) || value < 0.0 || value > 1.0)
        return std::nullopt;
    return static_cast<float> (value);
}

std::string parameterLine (int index, juce::AudioProcessorParameter& parameter)
{
    juce::String line;
    line << "  [" << index << "] " << parameter.getName (128) << " = " << parameter.getCurrentValueAsText();
    const juce::String label = parameter.getLabel().trim();
    // A value's text may already carry its unit, so the label is added only when the text does not
    // end with it: "-6.0 dB" with the label "dB" stays as it is, "-6.0" becomes "-6.0 dB".
    if (label.isNotEmpty() && ! parameter.getCurrentValueAsText().endsWith (label))
        line << " " << label;
    line << format (" (normalised %.6f)", static_cast<double> (parameter.getValue()));
    return line.toStdString();
}
} // namespace

KXHostSession::KXHostSession (KXHostOptions options, std::ostream& out, std::ostream& err)
    : mOptions (std::move (options)), mOut (out), mErr (err)
{
    // These two formats bound what load() can recognise; a file that neither of them claims ends
    // in kLoadFailed. The manager owns the format objects.
    mFormats.addFormat (new juce::VST3PluginFormat());
    mFormats.addFormat (new juce::VSTPluginFormat());
}

KXHostSession::~KXHostSession()
{
    // A run can stop in load() before there is a plug-in, hence the test. The plug-in is released
    // before it is deleted, and deleted while mFormats still exists.
    if (mPlugin != nullptr)
        mPlugin->releaseResources();
    mPlugin.reset();
}

int KXHostSession::run()
{
    if (const int result = load(); result != kOk)
        return result;

    // The bus layout has to be settled before prepareToPlay(), since a plug-in sets up its
    // processing for the layout it has at that call. The count found here is also the channel
    // count of the signal that render() feeds in.
    int numChannels = 0;
    if (const int result = configureChannels (numChannels); result != kOk)
        return result;
    mPlugin->prepareToPlay (mOptions.mSampleRate, mOptions.mBlockSize);

    // The state goes in before the single values because it can replace the parameters: with both
    // given, the single values win over what the state holds.
    if (const int result = loadState(); result != kOk)
        return result;
    if (const int result = applyParameters(); result != kOk)
        return result;

    // JUCE's VST 2 host reads a plug-in's latency when it prepares it, and only then: the call by
    // which a VST 2 plug-in reports a change is an opcode that the fst-based host does not know.
    // A VST 3 plug-in tells its host of a new latency after the host's call has returned, from
    // another thread where it has no other, and JUCE takes that in on its message loop, which this
    // tool does not run. Preparing once more after the settings keeps the alignment right for both.
    if (! mOptions.mParameters.empty() || ! mOptions.mLoadStateFile.empty())
    {
        mPlugin->releaseResources();
        mPlugin->prepareToPlay (mOptions.mSampleRate, mOptions.mBlockSize);
    }

    // Described after the settings and the second preparation, so that the printed latency and
    // values are those in force for the render.
    describe();
    if (! mOptions.mEditorShotFile.empty())
        if (const int result = editorShot(); result != kOk)
            return result;
    // An info-only run skips the render but still reaches saveState(), so a state file can be made
    // from settings alone. After a render, the state is taken from the plug-in as the render left
    // it.
    const int result = mOptions.mInfoOnly ? kOk : render (numChannels);
    if (result != kOk)
        return result;
    return saveState();
}

namespace
{
/** A top-level window of the current display holding the plug-in's editor. */
struct EditorWindow : juce::Component
{
    // The window owns the editor from here on. It is a local of editorShot(), so the editor is
    // deleted there, before the plug-in that it belongs to.
    explicit EditorWindow (juce::AudioProcessorEditor* e) : editor (e)
    {
        addAndMakeVisible (editor.get());
        setSize (editor->getWidth(), editor->getHeight());
        // Style flags of 0 ask for no title bar or buttons, so the window's area is the editor's
        // area.
        addToDesktop (0);
        setVisible (true);
    }
    ~EditorWindow() override { editor.reset(); }
    // A plug-in may resize its editor once it is open; the window follows, so that the picture is
    // taken at the editor's current size.
    void childBoundsChanged (juce::Component*) override { setSize (editor->getWidth(), editor->getHeight()); }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

/** The window's pixels as the X server shows them, the plug-in's own child windows included. */
juce::Image grabWindow (::Window window, int width, int height)
{
    juce::Image image;
    // Opens a connection of its own to the default display. Window numbers belong to the X server
    // and not to one connection, so the window JUCE made can be read from here. Without a display
    // the image stays invalid, which editorShot() reports.
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return image;
    XSync (display, False);
    // A null result also leaves the image invalid. Otherwise Xlib has allocated the picture, and
    // XDestroyImage() below has to free it.
    if (XImage* x = XGetImage (display, window, 0, 0, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap))
    {
        image = juce::Image (juce::Image::RGB, width, height, false);
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
            for (int x0 = 0; x0 < width; ++x0)
            {
                // The pixel is taken as 8 bits each of red, green and blue from high to low:
                // 0xFF8000 gives 255, 128 and 0.
                const unsigned long p = XGetPixel (x, x0, y);
                pixels.setPixelColour (x0, y, juce::Colour ((juce::uint8) ((p >> 16) & 0xFF), (juce::uint8) ((p >> 8) & 0xFF), (juce::uint8) (p & 0xFF)));
            }
        XDestroyImage (x);
    }
    XCloseDisplay (display);
    return image;
}
} // namespace

int KXHostSession::editorShot()
{
    auto* editor = mPlugin->createEditorIfNeeded();
    if (editor == nullptr)
    {
        mErr << "kxhost: the plug-in has no editor\n";
        return kRunFailed;
    }
    EditorWindow window (editor);
    // Let the plug-in's window map, take its size and paint.
    for (int i = 0; i < 60; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // The size is read after those 60 turns of 20 ms, about 1.2 s in all, because the plug-in may
    // change it while messages are handled.
    mOut << "editor: " << window.getWidth() << " x " << window.getHeight() << "\n";

    // Without a peer there is no native window to read, and the empty image leads to the error
    // below.
    auto* peer = window.getPeer();
    const auto image = peer != nullptr ? grabWindow ((::Window) (juce::pointer_sized_uint) peer->getNativeHandle(), window.getWidth(), window.getHeight())
                                       : juce::Image();
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (mOptions.mEditorShotFile)));
    file.getParentDirectory().createDirectory();
    juce::PNGImageFormat png;
    // FileOutputStream opens an existing file at its end, so an old picture would otherwise stay
    // in front of the new one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    // One message covers a picture that could not be grabbed, a file that could not be opened and
    // a failed write. The order keeps the encoder from running unless the first two are in place.
    if (! image.isValid() || ! out.openedOk() || ! png.writeImageToStream (image, out))
    {
        mErr << "kxhost: cannot write the editor's picture to " << mOptions.mEditorShotFile << "\n";
        return kRunFailed;
    }
    mOut << "shot: " << file.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
    return kOk;
}

int KXHostSession::loadState()
{
    if (mOptions.mLoadStateFile.empty())
        return kOk;

    juce::MemoryBlock state;
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (mOptions.mLoadStateFile);
    // An empty file counts as unreadable. The upper limit is there because setStateInformation()
    // takes its size as an int, so the cast below cannot overflow.
    if (! file.loadFileAsData (state) || state.getSize() == 0 || state.getSize() > size_t (std::numeric_limits<int>::max()))
    {
        mErr << "kxhost: cannot read the state " << file.getFullPathName() << "\n";
        return kRunFailed;
    }
    mPlugin->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    mOut << "state: loaded " << state.getSize() << " bytes\n";
    return kOk;
}

int KXHostSession::saveState()
{
    if (mOptions.mSaveStateFile.empty())
        return kOk;

    juce::MemoryBlock state;
    mPlugin->getStateInformation (state);
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (mOptions.mSaveStateFile);
    // A plug-in that returns no state is a failure. The size is tested first because
    // replaceWithData() with no bytes would delete an existing file.
    if (state.getSize() == 0 || ! file.replaceWithData (state.getData(), state.getSize()))
    {
        mErr << "kxhost: cannot write the state " << file.getFullPathName() << "\n";
        return kRunFailed;
    }
    mOut << "state: saved " << state.getSize() << " bytes to " << file.getFullPathName() << "\n";
    return kOk;
}

int KXHostSession::load()
{
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (mOptions.mPluginPath);
    if (! file.exists())
    {
        mErr << "kxhost: no such plug-in: " << file.getFullPathName() << "\n";
        return kLoadFailed;
    }

    juce::OwnedArray<juce::PluginDescription> descriptions;
    // Each format that finds the path plausible scans it and appends what it finds, so the order
    // of registration decides which description comes first.
    for (auto* pluginFormat : mFormats.getFormats())
        if (pluginFormat->fileMightContainThisPluginType (file.getFullPathName()))
            pluginFormat->findAllTypesForFile (descriptions, file.getFullPathName());
    if (descriptions.isEmpty())
    {
        mErr << "kxhost: no plug-in found in " << file.getFullPathName() << "\n";
        return kLoadFailed;
    }

    juce::String error;
    // The first description is used even when the file holds several plug-ins. The rate and block
    // size are the same ones that run() prepares with.
    mPlugin = mFormats.createPluginInstance (*descriptions[0], mOptions.mSampleRate, mOptions.mBlockSize, error);
    if (mPlugin == nullptr)
    {
        mErr << "kxhost: cannot create " << descriptions[0]->name << ": " << error << "\n";
        return kLoadFailed;
    }
    const juce::PluginDescription& description = *descriptions[0];
    // Kept for applyParameters(), which names the format when it reads no texts; the descriptions
    // themselves end with this method.
    mFormatName = description.pluginFormatName;
    mOut << "plugin: " << description.name << " (" << description.manufacturerName << ", "
         << description.pluginFormatName << " " << description.version << ")\n";
    return kOk;
}

int KXHostSession::configureChannels (int& numChannels)
{
    // A count in the options wins, then the main input's, then the main output's, and at least 1.
    // An instrument with no input and a stereo output therefore gives 2.
    numChannels = mOptions.mChannels > 0 ? mOptions.mChannels : mPlugin->getMainBusNumInputChannels();
    if (numChannels <= 0)
        numChannels = std::max (1, mPlugin->getMainBusNumOutputChannels());

    if (numChannels != mPlugin->getMainBusNumInputChannels() || numChannels != mPlugin->getMainBusNumOutputChannels())
    {
        // Starting from the current layout keeps buses after the first, such as a side chain, as
        // they are; only the main input and output get the new set. A missing bus is skipped, so
        // an instrument without inputs can still pass.
        juce::AudioProcessor::BusesLayout layout = mPlugin->getBusesLayout();
        const auto set = juce::AudioChannelSet::canonicalChannelSet (numChannels);
        if (! layout.inputBuses.isEmpty())
            layout.inputBuses.getReference (0) = set;
        if (! layout.outputBuses.isEmpty())
            layout.outputBuses.getReference (0) = set;
        if (! mPlugin->setBusesLayout (layout))
        {
            mErr << "kxhost: the plug-in does not take " << numChannels << " channels in and out\n";
            return kRunFailed;
        }
    }
    // These are totals over all enabled buses: a stereo main input with a stereo side chain shows
    // as 4 in.
    mOut << "channels: " << mPlugin->getTotalNumInputChannels() << " in, " << mPlugin->getTotalNumOutputChannels()
         << " out\n";
    return kOk;
}

// Takes the first parameter, in the plug-in's order, whose name matches in either case or whose ID
// matches exactly. Both tests run on one parameter before the next, so an earlier ID match wins
// over a later name match. Returns null when nothing matches.
juce::AudioProcessorParameter* KXHostSession::findParameter (const std::string& name) const
{
    for (auto* parameter : mPlugin->getParameters())
    {
        if (parameter->getName (128).equalsIgnoreCase (juce::String (name)))
            return parameter;
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (hosted->getParameterID() == juce::String (name))
                return parameter;
    }
    return nullptr;
}

int KXHostSession::applyParameters()
{
    const KXHostParameterText texts (*mPlugin);
    // The first unknown name or unusable value ends the run, so later values are not applied and
    // nothing is rendered.
    for (const auto& [name, text] : mOptions.mParameters)
    {
        juce::AudioProcessorParameter* parameter = findParameter (name);
        if (parameter == nullptr)
        {
            juce::StringArray names;
            for (auto* each : mPlugin->getParameters())
                names.add (each->getName (128));
            mErr << "kxhost: the plug-in has no parameter " << name << " (it has " << names.joinIntoString (", ")
                 << ")\n";
            return kRunFailed;
        }
        float value = 0.0f;
        // A lone "@" has no number after it, so it goes to the plug-in as an ordinary text.
        if (text.size() > 1 && text[0] == '@')
        {
            // "@0.25" is a normalised value, for plug-ins that read no texts here (VST 2).
            const auto normalised = parseNormalised (text.substr (1));
            if (! normalised)
            {
                mErr << "kxhost: " << name << ": the plug-in does not take the value " << text
                     << " (a normalised value runs from @0 to @1)\n";
                return kRunFailed;
            }
            value = *normalised;
        }
        else
        {
            // The plug-in's own reading, never JUCE's fallback for a text the plug-in refuses.
            const juce::String given = juce::String::fromUTF8 (text.c_str(), static_cast<int> (text.size()));
            const auto result = texts.read (*parameter, given);
            // Only the read case supplies a value and goes on. The other cases return, so the 0
            // that value starts with is not sent to the plug-in in their place.
            switch (result.outcome)
            {
                case KXHostParameterText::Outcome::read:
                    value = result.value;
                    break;
                case KXHostParameterText::Outcome::refused:
                    mErr << "kxhost: " << name << ": the plug-in does not read \"" << text << "\" (it takes "
                         << KXHostParameterText::describeValues (*parameter) << ")\n";
                    return kRunFailed;
                case KXHostParameterText::Outcome::outOfRange:
                    mErr << "kxhost: " << name << ": " << text << " is out of range (it takes "
                         << KXHostParameterText::describeValues (*parameter) << ")\n";
                    return kRunFailed;
                case KXHostParameterText::Outcome::unreadable:
                    mErr << "kxhost: " << name << ": this plug-in reads no texts in kxhost (" << mFormatName
                         << "): give a normalised value from @0 to @1 instead, e.g. " << name << "=@0.5\n";
                    return kRunFailed;
            }
        }
        parameter->setValueNotifyingHost (value);
        // Prints what the plug-in reports after the change and not what was asked for, so a
        // rounded or stepped value becomes visible.
        mOut << "set: " << parameter->getName (128) << " = " << parameter->getCurrentValueAsText()
             << format (" (normalised %.6f)", static_cast<double> (parameter->getValue())) << "\n";
    }
    return kOk;
}

void KXHostSession::describe()
{
    mOut << "latency: " << mPlugin->getLatencySamples() << " samples\n";
    mOut << "tail: " << format ("%.3f", mPlugin->getTailLengthSeconds()) << " s\n";
    const auto& parameters = mPlugin->getParameters();
    mOut << "parameters: " << parameters.size() << "\n";
    for (int i = 0; i < parameters.size(); ++i)
        mOut << parameterLine (i, *parameters[i]) << "\n";
}

// Builds the whole input in memory, runs it through the plug-in block by block, then measures and
// optionally writes the collected output. The output is as long as the input, so a tail that rings
// on past the input's end is not kept.
int KXHostSession::render (int numChannels)
{
    juce::AudioBuffer<float> input;
    std::string error;
    if (! mOptions.mInputFile.empty())
    {
        juce::AudioFormatManager audioFormats;
        audioFormats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (
            audioFormats.createReaderFor (juce::File::getCurrentWorkingDirectory().getChildFile (mOptions.mInputFile)));
        // The length is limited because AudioBuffer counts its samples in an int.
        if (reader == nullptr || reader->numChannels == 0 || reader->lengthInSamples <= 0 || reader->lengthInSamples > std::numeric_limits<int>::max())
        {
            mErr << "kxhost: cannot read " << mOptions.mInputFile << "\n";
            return kRunFailed;
        }
        const int length = static_cast<int> (reader->lengthInSamples);
        juce::AudioBuffer<float> file (static_cast<int> (reader->numChannels), length);
        reader->read (&file, 0, length, 0, true, true);
        input.setSize (numChannels, length);
        // File channels repeat until the render's are filled: a stereo file in four channels gives
        // 0, 1, 0, 1, and a mono file goes to each of them. File channels beyond numChannels are
        // dropped.
        for (int c = 0; c < numChannels; ++c)
            input.copyFrom (c, 0, file, c % file.getNumChannels(), 0, length);
        // The file is not resampled, so a rate that differs changes its speed and pitch: 44100
        // samples rendered at 48000 Hz last about 0.92 s instead of 1 s.
        if (std::abs (reader->sampleRate - mOptions.mSampleRate) > 0.5)
            mOut << "note: the file's rate " << reader->sampleRate << " Hz is not the render rate\n";
    }
    else
    {
        const int length = static_cast<int> (std::lround (mOptions.mSeconds * mOptions.mSampleRate));
        auto signal = KXTestSignal::make (mOptions.mSignal, numChannels, length, mOptions.mSampleRate, error);
        if (! signal)
        {
            mErr << "kxhost: " << error << "\n";
            return kRunFailed;
        }
        input = std::move (*signal);
    }

    // The output is read from the latency on, so that it lines up with the input; the blocks run
    // that many samples past the input's end with silence.
    const int latency = std::max (0, mPlugin->getLatencySamples());
    const int length = input.getNumSamples();
    // For example, 1000 samples with a latency of 64 make 1064, which blocks of 512 cover as 512,
    // 512 and 40.
    const int total = length + latency;
    // processBlock() works in place, so the block needs room for whichever is wider, input or
    // output: a mono-to-stereo plug-in needs 2 channels.
    const int width = std::max ({ numChannels, mPlugin->getTotalNumInputChannels(), mPlugin->getTotalNumOutputChannels() });
    const int outputs = mPlugin->getTotalNumOutputChannels();

    juce::AudioBuffer<float> block (width, mOptions.mBlockSize);
    // A plug-in without outputs still leaves one silent channel here for the file, while its meter
    // below has none.
    juce::AudioBuffer<float> output (std::max (1, outputs), length);
    output.clear();
    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += mOptions.mBlockSize)
    {
        const int count = std::min (mOptions.mBlockSize, total - start);
        // The last block may be shorter; the final argument reuses the memory already allocated.
        // Clearing is needed because the block still holds the previous output, which would
        // otherwise be fed back in.
        block.setSize (width, count, false, false, true);
        block.clear();
        // Input samples left for this block, with silence after them. With 1000 samples and blocks
        // of 512, the block at 512 takes 488, and the one at 1024 would get -24, which is raised
        // to 0.
        const int fromInput = std::max (0, std::min (count, length - start));
        for (int c = 0; c < std::min (numChannels, mPlugin->getTotalNumInputChannels()); ++c)
            if (fromInput > 0)
                block.copyFrom (c, 0, input, c, start, fromInput);
        // The plug-in may leave events of its own in the buffer, and they must not return as input
        // to the next block.
        midi.clear();
        mPlugin->processBlock (block, midi);

        for (int i = 0; i < count; ++i)
        {
            // Shifts the output back by the latency: with 64 samples of it, sample 64 of the run
            // lands at 0 and the 64 before it are dropped.
            const int at = start + i - latency;
            if (at < 0 || at >= length)
                continue;
            for (int c = 0; c < outputs; ++c)
                output.setSample (c, at, block.getSample (c, i));
        }
    }

    KXLevelMeter in (numChannels), out (outputs);
    in.add (input, 0, length);
    out.add (output, 0, length);
    mOut << "render: " << length << " samples at " << mOptions.mSampleRate << " Hz in blocks of "
         << mOptions.mBlockSize << "\n";
    auto report = [this] (const char* label, const KXLevelMeter& meter) {
        for (int c = 0; c < meter.getNumChannels(); ++c)
            mOut << label << " ch" << (c + 1)
                 << format (": peak %.6f (%.2f dBFS) rms %.6f (%.2f dBFS)\n", meter.getPeak (c),
                            KXLevelMeter::toDecibels (meter.getPeak (c)), meter.getRms (c),
                            KXLevelMeter::toDecibels (meter.getRms (c)));
    };
    report ("in ", in);
    report ("out", out);
    // Gain is the difference of the RMS levels in dB. A silent input channel has no meaningful
    // gain and is left out; a silent output gives -inf.
    for (int c = 0; c < std::min (numChannels, outputs); ++c)
        if (in.getRms (c) > 0.0)
            mOut << "gain ch" << (c + 1)
                 << format (": %+.2f dB\n", KXLevelMeter::toDecibels (out.getRms (c)) - KXLevelMeter::toDecibels (in.getRms (c)));

    if (! mOptions.mOutputFile.empty())
    {
        const juce::File target = juce::File::getCurrentWorkingDirectory().getChildFile (mOptions.mOutputFile);
        // As with the picture, an old file is removed so that the stream does not start at its
        // end.
        target.deleteFile();
        std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream> (target);
        juce::WavAudioFormat wav;
        // When no writer can be made, the stream stays with the caller and its unique_ptr frees
        // it. That is why release() comes after the null test: earlier it would leak, and without
        // it the stream would be deleted twice.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), mOptions.mSampleRate, static_cast<unsigned int> (output.getNumChannels()), 24, {}, 0));
        if (writer == nullptr)
        {
            mErr << "kxhost: cannot write " << target.getFullPathName() << "\n";
            return kRunFailed;
        }
        stream.release(); // the writer owns it now
        if (! writer->writeFromAudioSampleBuffer (output, 0, output.getNumSamples()))
        {
            mErr << "kxhost: cannot write " << target.getFullPathName() << "\n";
            return kRunFailed;
        }
        mOut << "wrote: " << target.getFullPathName() << "\n";
    }
    return kOk;
}
