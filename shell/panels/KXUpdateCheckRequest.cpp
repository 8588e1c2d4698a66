/*
 * Gathers facts about the machine and the plug-in host and arranges them as form fields for two
 * forms of version check. KXUpdateCheckSystemFacts::read takes the facts first, and the builders
 * only format what they are given, so they can be run with made-up facts. The host travels as a
 * name: JUCE's type is mapped to a number, and that number indexes a table of names.
 */
#include "shell/panels/KXUpdateCheckRequest.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace
{
using Host = juce::PluginHostType;

/** JUCE's host types by the number of the update check's host table; generic entries take
    the versions the table does not name. */
const std::pair<Host::HostType, int> kHostNumbers[] = {
    { Host::AbletonLive6, 1 }, { Host::AbletonLive7, 2 }, { Host::AbletonLive8, 3 },
    { Host::AbletonLive9, 4 }, { Host::AbletonLive10, 4 }, { Host::AbletonLive11, 4 }, { Host::AbletonLiveGeneric, 4 },
    { Host::AdobeAudition, 5 }, { Host::AdobePremierePro, 6 }, { Host::AppleLogic, 7 }, { Host::BitwigStudio, 9 },
    { Host::CakewalkSonar8, 10 }, { Host::CakewalkSonarGeneric, 11 }, { Host::CakewalkByBandlab, 11 },
    { Host::DaVinciResolve, 12 }, { Host::AvidProTools, 13 }, { Host::DigitalPerformer, 14 }, { Host::FinalCut, 15 },
    { Host::FruityLoops, 16 }, { Host::MagixSamplitude, 17 }, { Host::MergingPyramix, 18 }, { Host::MuseReceptorGeneric, 19 },
    { Host::Reaper, 20 }, { Host::Renoise, 21 },
    { Host::SteinbergCubase4, 22 }, { Host::SteinbergCubase5, 23 }, { Host::SteinbergCubase5Bridged, 24 },
    { Host::SteinbergCubase6, 25 }, { Host::SteinbergCubase7, 26 }, { Host::SteinbergCubase8, 27 },
    { Host::SteinbergCubase8_5, 28 }, { Host::SteinbergCubase9, 28 }, { Host::SteinbergCubase9_5, 28 },
    { Host::SteinbergCubase10, 28 }, { Host::SteinbergCubase10_5, 28 }, { Host::SteinbergCubaseGeneric, 28 },
    { Host::SteinbergNuendo3, 29 }, { Host::SteinbergNuendo4, 30 }, { Host::SteinbergNuendo5, 31 }, { Host::SteinbergNuendoGeneric, 32 },
    { Host::SteinbergWavelab5, 33 }, { Host::SteinbergWavelab6, 34 }, { Host::SteinbergWavelab7, 35 },
    { Host::SteinbergWavelab8, 36 }, { Host::SteinbergWavelabGeneric, 37 }, { Host::SteinbergTestHost, 38 },
    { Host::StudioOne, 39 }, { Host::Tracktion3, 40 }, { Host::TracktionGeneric, 41 }, { Host::TracktionWaveform, 41 },
    { Host::VBVSTScanner, 42 }, { Host::WaveBurner, 43 },
};

// The position is the host number, so order matters as much as content: Host::Reaper maps to 20,
// and entry 20 must be "Reaper". A name inserted in the middle would shift every later host. No
// JUCE type above maps to 8 or 44.
const char* const kHostNames[] = {
    "Unknown", "Ableton Live 6", "Ableton Live 7", "Ableton Live 8", "Ableton Live", "Adobe Audition", "Adobe Premiere",
    "Apple Logic", "Unknown", "Bitwig Studio", "Cakewalk Sonar 8", "Cakewalk Sonar", "DaVinci Resolve", "ProTools",
    "DigitalPerformer", "Final Cut", "FruityLoops", "Magix Samplitude", "Pyramix", "Muse Receptor", "Reaper", "Renoise",
    "Steinberg Cubase 4", "Steinberg Cubase 5", "Steinberg Cubase 5 Bridged", "Steinberg Cubase 6", "Steinberg Cubase 7",
    "Steinberg Cubase 8", "Steinberg Cubase", "Steinberg Nuendo 3", "Steinberg Nuendo 4", "Steinberg Nuendo 5",
    "Steinberg Nuendo", "Steinberg Wavelab 5", "Steinberg Wavelab 6", "Steinberg Wavelab 7", "Steinberg Wavelab 8",
    "Steinberg Wavelab", "Steinberg TestHost", "Studio One", "Tracktion 3", "Tracktion", "VBVSTScanner", "WaveBurner",
    "QRAConsole3d",
};
// Covers numbers 0 to 44. It catches a name added or lost, but not two that changed places.
static_assert (std::size (kHostNames) == 45);

std::string text (const juce::String& s) { return s.toStdString(); }
// The 64-bit parameter holds the whole range of an unsigned 32-bit build number without turning it
// negative.
std::string decimal (int64_t n) { return std::to_string (n); }
} // namespace

// Asks JUCE for each fact anew on every call. Name of the system, region and language get a
// substitute when JUCE reports nothing; the display language, computer name and logon name are
// passed on as they come, possibly empty.
KXUpdateCheckSystemFacts KXUpdateCheckSystemFacts::read()
{
    KXUpdateCheckSystemFacts f;
    f.osName = juce::SystemStats::getOperatingSystemName();
    if (f.osName.isEmpty())
        f.osName = "Unknown OS";
    f.region = juce::SystemStats::getUserRegion();
    if (f.region.isEmpty())
        f.region = "US";
    f.language = juce::SystemStats::getUserLanguage();
    if (f.language.isEmpty())
        f.language = "en";
    f.displayLanguage = juce::SystemStats::getDisplayLanguage();
    f.computerName = juce::SystemStats::getComputerName();
    f.logonName = juce::SystemStats::getLogonName();
    f.numCpus = juce::SystemStats::getNumCpus();
    f.cpuSpeedMHz = juce::SystemStats::getCpuSpeedInMegahertz();
    f.memoryMB = juce::SystemStats::getMemorySizeInMegabytes();
    return f;
}

// Searches the pairs in order and answers the first match. Types the table does not list give 0,
// which getUpdateCheckHostName turns into "Unknown".
int getUpdateCheckHostNumberForJuceType (int juceHostType)
{
    for (const auto& [type, number] : kHostNumbers)
        if ((int) type == juceHostType)
            return number;
    return 0;
}

// PluginHostType works out the host from the running process, so this describes where the plug-in
// is loaded now.
int getUpdateCheckHostNumber() { return getUpdateCheckHostNumberForJuceType ((int) juce::PluginHostType().type); }

// Any int is accepted: zero, negative numbers and 45 or more read as "Unknown", so the table is
// never indexed outside its bounds. Several types share a number, so some versions are lost on the
// way: AbletonLive11 gives 4 and comes back as "Ableton Live".
juce::String getUpdateCheckHostName (int hostNumber)
{
    return hostNumber > 0 && hostNumber < (int) std::size (kHostNames) ? kHostNames[hostNumber] : "Unknown";
}

// The keys are the wire format and must keep their spelling. Numbers are sent as plain decimal
// text, so 16384 MB becomes "16384". The fields "comp" and "un" carry the computer's name and the
// user's logon name, so the result is personal data wherever it is kept or logged.
KXFormFields buildUpdateCheckFields (const KXProductInfo& p, const KXUpdateCheckSystemFacts& f, int hostNumber, const juce::String& formatTag)
{
    return {
        { "request", "kxshell_versioncheck" },
        { "product", text (p.product) },
        { "product_code", text (p.productCode) },
        { "product_group", text (p.productGroup) },
        { "product_sgroup", text (p.productSubgroup) },
        { "version", text (p.version) },
        { "build", decimal (p.build) },
        { "os_vers", text (f.osName) },
        { "os_platform", kUpdateCheckOsPlatform },
        { "locale", text (f.region) },
        { "lang", text (f.language) },
        { "displang", text (f.displayLanguage) },
        { "host", text (getUpdateCheckHostName (hostNumber)) },
        { "comp", text (f.computerName) },
        { "un", text (f.logonName) },
        { "model", "" },
        { "os_prod_vers", "" },
        { "cpu_type", "" },
        { "num_cores", decimal (f.numCpus) },
        { "cpu_speed", decimal (f.cpuSpeedMHz) },
        { "mem_size", decimal (f.memoryMB) },
        { "plugin_platform", text (formatTag) },
    };
}

// Several of the same facts go under other keys than in buildUpdateCheckFields, such as "mem" for
// "mem_size" and "OS" for "os_vers", so the two lists cannot be merged. Host, locale, computer and
// logon name are not sent. "64bit" follows the pointer size of this build, so a 32-bit plug-in
// says "NO" even on a 64-bit system. An empty product is replaced by a fixed name.
KXFormFields buildOlderUpdateCheckFields (const juce::String& product, const juce::String& version, uint32_t build,
                                          const KXUpdateCheckSystemFacts& f, const juce::String& platformName)
{
    return {
        { "request", "versioncheck" },
        { "product", text (product.isNotEmpty() ? product : juce::String ("Fennelkit")) },
        { "version", text (version) },
        { "build", decimal (build) },
        { "64bit", sizeof (void*) == 8 ? "YES" : "NO" },
        { "OS", text (f.osName) },
        { "mem", decimal (f.memoryMB) },
        { "cpus", decimal (f.numCpus) },
        { "cpuspeed", decimal (f.cpuSpeedMHz) },
        { "os_platform", kUpdateCheckOsPlatform },
        { "plugin_platform", text (platformName) },
    };
}
