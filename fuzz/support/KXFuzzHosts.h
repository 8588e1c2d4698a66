#pragma once

// The adapters as a host holds them, for the targets that feed host entries: one VST3 effect,
// one VST2 effect and one inserted AAX effect, each made on first use and kept for the process.

class KXShellVST3;
class KXShellVST;
class KXShell_EffectParameters;

namespace KXFuzz
{
/** An initialised VST3 effect. */
KXShellVST3& vst3Effect();

/** A VST2 effect made the way its entry makes it, with a host that answers nothing. */
KXShellVST& vst2Effect();

/** An AAX effect inserted on a stereo track of a harness host. */
KXShell_EffectParameters& aaxEffect();
} // namespace KXFuzz
