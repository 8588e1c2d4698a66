/*
 * Turns the command-line arguments into a filled options struct in one pass from left to right.
 * Values are fetched by two local helpers that share the loop's index, and the first problem ends
 * the parse with a message and no options. Only the form of the arguments and the numeric ranges
 * are checked; file names, signal kinds and parameter texts are stored as given.
 */
#include "tools/kxhost/KXHostOptions.h"

#include <cmath>
#include <cstdlib>

namespace
{
// The whole text has to be a number: "48k" stops at the k and is refused, as are empty text, "inf"
// and "nan". value is overwritten even on failure.
bool parseNumber (const std::string& text, double& value)
{
    char* end = nullptr;
    value = std::strtod (text.c_str(), &end);
    return ! text.empty() && end != nullptr && *end == '\0' && std::isfinite (value);
}
} // namespace

const char* KXHostOptions::getUsage()
{
    // Written by hand, so an option added to parse needs its entry here too.
    return "usage: kxhost <plug-in.vst3|plug-in.so> [--param name=value|name=@normalised]... [--in file.wav | --signal "
           "sine[:hz[:dBFS]]|noise[:dBFS]|impulse]\n"
           "              [--seconds s] [--rate hz] [--channels n] [--block n] [--out file.wav] [--info]\n"
           "              [--load-state file] [--save-state file] [--editor-shot file.png]\n";
}

std::optional<KXHostOptions> KXHostOptions::parse (const std::vector<std::string>& args, std::string& error)
{
    // Starts from the struct's defaults. A repeated option overwrites the earlier value, except
    // --param, which adds to the list.
    KXHostOptions options;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        // Advances i past the value so the loop does not read it as an option. Whatever comes next
        // is taken, even if it starts with "--". hasValue is worked out once per option, so call
        // this only once for each.
        auto takeValue = [&] (std::string& out) {
            if (! hasValue)
            {
                error = arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        // Both bounds are inclusive. out may already hold a rejected number when this fails, so
        // the caller must give up the options.
        auto takeNumber = [&] (double& out, double min, double max) {
            std::string text;
            if (! takeValue (text))
                return false;
            if (! parseNumber (text, out) || out < min || out > max)
            {
                error = arg + ": not a number in range: " + text;
                return false;
            }
            return true;
        };

        double number = 0.0;
        if (arg == "--param")
        {
            std::string assignment;
            if (! takeValue (assignment))
                return std::nullopt;
            // Splits at the first '=', so the value may contain more of them or be empty, but the
            // name may not be empty.
            const auto equals = assignment.find ('=');
            if (equals == std::string::npos || equals == 0)
            {
                error = "--param wants name=value, got: " + assignment;
                return std::nullopt;
            }
            options.mParameters.emplace_back (assignment.substr (0, equals), assignment.substr (equals + 1));
        }
        else if (arg == "--in")
        {
            if (! takeValue (options.mInputFile))
                return std::nullopt;
        }
        else if (arg == "--signal")
        {
            if (! takeValue (options.mSignal))
                return std::nullopt;
        }
        else if (arg == "--out")
        {
            if (! takeValue (options.mOutputFile))
                return std::nullopt;
        }
        else if (arg == "--load-state")
        {
            if (! takeValue (options.mLoadStateFile))
                return std::nullopt;
        }
        else if (arg == "--save-state")
        {
            if (! takeValue (options.mSaveStateFile))
                return std::nullopt;
        }
        else if (arg == "--editor-shot")
        {
            if (! takeValue (options.mEditorShotFile))
                return std::nullopt;
        }
        else if (arg == "--seconds")
        {
            if (! takeNumber (options.mSeconds, 0.001, 3600.0))
                return std::nullopt;
        }
        else if (arg == "--rate")
        {
            if (! takeNumber (options.mSampleRate, 8000.0, 768000.0))
                return std::nullopt;
        }
        else if (arg == "--channels")
        {
            if (! takeNumber (number, 1.0, 32.0))
                return std::nullopt;
            // The fraction is dropped: 2.9 becomes 2. The range check beforehand keeps the cast
            // within int.
            options.mChannels = static_cast<int> (number);
        }
        else if (arg == "--block")
        {
            if (! takeNumber (number, 1.0, 65536.0))
                return std::nullopt;
            options.mBlockSize = static_cast<int> (number);
        }
        else if (arg == "--info")
        {
            options.mInfoOnly = true;
        }
        else if (arg.rfind ("--", 0) == 0)
        {
            // Reached only when no known option matched. An argument with a single dash passes
            // this test and counts as the plug-in path.
            error = "unknown option " + arg;
            return std::nullopt;
        }
        else if (options.mPluginPath.empty())
        {
            options.mPluginPath = arg;
        }
        else
        {
            error = "more than one plug-in given: " + arg;
            return std::nullopt;
        }
    }
    // Checked after the loop because the path may stand anywhere among the options. An empty
    // argument leaves the path empty and ends here too.
    if (options.mPluginPath.empty())
    {
        error = "no plug-in given";
        return std::nullopt;
    }
    return options;
}
