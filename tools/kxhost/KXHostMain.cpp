// kxhost: a command-line plug-in host for checking built plug-ins against known-good peers.
#include "tools/kxhost/KXHostOptions.h"
#include "tools/kxhost/KXHostSession.h"

#include <iostream>

int main (int argc, char** argv)
{
    std::vector<std::string> args (argv + 1, argv + argc);
    std::string error;
    auto options = KXHostOptions::parse (args, error);
    if (! options)
    {
        std::cerr << "kxhost: " << error << "\n" << KXHostOptions::getUsage();
        return KXHostSession::kUsage;
    }

    // The main thread is JUCE's message thread for the whole run: hosted plug-ins are created,
    // driven and destroyed on it.
    juce::ScopedJuceInitialiser_GUI juce;
    int result = KXHostSession::kOk;
    {
        KXHostSession session (std::move (*options), std::cout, std::cerr);
        result = session.run();
    }
    std::cout.flush();
    return result;
}
