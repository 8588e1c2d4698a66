// The VST3 host tests run on JUCE's message thread, as a host's main thread: hosted plug-ins are
// created, driven and destroyed on it.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
