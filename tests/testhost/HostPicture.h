#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace KXTestHost
{
/** What a host believes of a plug-in it hosts, kept the way real hosts keep it: each parameter's
    normalised value and the latency as the host last read or heard them, and every notice the
    plug-in gave of a change with the thread it came on.

    VST3: the values read on load, again after each restartComponent with kParamValuesChanged
    and after a state the host loaded; a performEdit's value; the host's own setParamNormalized;
    the latency read on load, at activation and on kLatencyChanged. VST2: the values read on
    load, each audioMasterAutomate's value and the host's own setParameter; initialDelay read on
    load, at resume and on audioMasterIOChanged.

    Any thread. */
class HostPicture
{
public:
    struct Notice
    {
        /** "IComponentHandler::restartComponent", "IComponentHandler::performEdit",
            "IComponentHandler2::setDirty", "audioMasterAutomate", "audioMasterIOChanged". */
        std::string call;
        int flags = 0; // restartComponent's flags
        int index = -1; // the parameter of an edit or automate
        double value = 0.0; // the value it told
        /** audioMasterAutomate: what getParameter answered for the parameter during the call;
            audioMasterIOChanged: initialDelay then. */
        double readBack = 0.0;
        std::string thread;
        bool onUiThread = false;
        bool onAudioThread = false;
        bool insideHostCall = false;
        /** Inside a host call other than a run-loop callback (setState, setParamNormalized...),
            around which a host may hold locks of its own. */
        bool insidePluginCall = false;
        /** While the host's own automation (setParameter, setParamNormalized) was being applied
            on that thread. */
        bool duringHostAutomation = false;

        /** "restartComponent(0x4) on tid 12 (host UI thread)" and the like. */
        std::string describe() const;
    };

    void reset (std::vector<double> values, int latency);

    void setValue (int index, double value);
    void setValues (std::vector<double> values);
    void setLatency (int latency);

    std::vector<double> values() const;
    int latency() const;

    /** Records a notice, its thread's particulars filled in from the calling thread. */
    void record (Notice notice);

    std::vector<Notice> notices() const;
    void clearNotices();

private:
    mutable std::mutex mLock;
    std::vector<double> mValues;
    int mLatency = 0;
    std::vector<Notice> mNotices;
};

/** Marks the host applying its own automation on the calling thread for the scope's lifetime. */
class HostAutomationScope
{
public:
    HostAutomationScope();
    ~HostAutomationScope();
    HostAutomationScope (const HostAutomationScope&) = delete;
    HostAutomationScope& operator= (const HostAutomationScope&) = delete;

    static bool active();
};
} // namespace KXTestHost
