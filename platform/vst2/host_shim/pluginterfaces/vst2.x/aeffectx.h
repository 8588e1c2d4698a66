#pragma once
// The VST 2 header names that JUCE's VST 2 host includes, on fst-dev's ABI (host tools only).
//
// fst-dev declares VstEvents and VstSpeakerArrangement with flexible arrays, while JUCE's host
// sizes both as the original interface did: two event pointers and eight speakers inline. JUCE
// computes its allocations from sizeof of these types, so with fst-dev's sizes it writes past
// the end of its blocks as soon as it creates an instance. fst-dev's own declarations of the two
// names are moved aside here, and types with the same leading fields and the fixed arrays take
// their place. Everything else is fst-dev's as it stands.
//
// JUCE includes this inside its own namespace, so nothing here may include standard headers.

#ifndef KX_VST2_HOST_SHIM_AEFFECTX_H
#define KX_VST2_HOST_SHIM_AEFFECTX_H

#ifndef FST2VST
 #define FST2VST 1
#endif

#define VstEvents KXFstVariableVstEvents
#define VstSpeakerArrangement KXFstVariableVstSpeakerArrangement
#include <pluginterfaces/fst/fst.h>
#undef VstEvents
#undef VstSpeakerArrangement

/** A block of events handed between host and plug-in; room for two pointers inline, larger
    blocks are allocated with more. */
struct VstEvents
{
    int numEvents;
    VstIntPtr reserved;
    VstEvent* events[2];
};

/** A speaker arrangement; room for eight speakers inline, larger arrangements are allocated with
    more. */
struct VstSpeakerArrangement
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
};

static_assert (sizeof (VstEvents) == sizeof (KXFstVariableVstEvents) + 2 * sizeof (VstEvent*),
               "VstEvents keeps fst-dev's leading fields");
static_assert (sizeof (VstSpeakerArrangement) == sizeof (KXFstVariableVstSpeakerArrangement) + 8 * sizeof (VstSpeakerProperties),
               "VstSpeakerArrangement keeps fst-dev's leading fields");

#endif
