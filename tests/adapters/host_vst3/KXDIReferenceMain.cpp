// kx_di_reference: renders the host tests' input through the product's engine directly, block by
// block with the coefficient record the builder makes for the given settings, and writes the
// output as raw f32 samples, channel after channel. The VST3 host tests compare the deliverable's
// output with it.
//
// kx_di_reference <channels> <rate> <block> <blocks> <drive dB> <comp dB> <oversampling exponent>
//                 <bypass 0|1> <output file> [<from block> <drive dB>]
#include "dsp/engine/dsp_zk_di.h"
#include "dsp/product/SorvikSoundStudiosDICoefficientBuilder.h"
#include "tests/adapters/host_vst3/KXHostTestSignal.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The channel count is a template argument because the engine's type depends on it. One engine
// runs through all blocks, so its state carries over from each block to the next.
template <int N>
std::vector<std::vector<float>> render (double rate, int block, int blocks, const KX::SorvikSoundStudiosDISettings& settings,
                                        uint32_t exponent, int changeBlock, double changedDrive)
{
    auto engine = std::make_unique<dsp_zk_di<N>>();
    auto record = KX::buildCoefficients (settings, rate, exponent);
    // Both records are built up front and differ only in drive, so a switch between blocks changes
    // nothing else.
    auto changedSettings = settings;
    changedSettings.drive = changedDrive;
    const auto changedRecord = KX::buildCoefficients (changedSettings, rate, exponent);

    std::vector<std::vector<float>> output (N, std::vector<float> (size_t (block) * size_t (blocks)));
    std::vector<std::vector<float>> in (N, std::vector<float> (size_t (block)));
    for (int b = 0; b < blocks; ++b)
    {
        const float* inputs[N];
        float* outputs[N];
        for (int ch = 0; ch < N; ++ch)
        {
            // The position is computed as long and runs on across blocks, so the input has no seam
            // at a block's start.
            for (int i = 0; i < block; ++i)
                in[size_t (ch)][size_t (i)] = kxHostTestInput (ch, long (b) * block + i, rate);
            inputs[ch] = in[size_t (ch)].data();
            // The engine writes straight into the final buffer: with 256-frame blocks, block 3
            // starts at sample 768.
            outputs[ch] = output[size_t (ch)].data() + size_t (b) * size_t (block);
        }
        // A changeBlock of 2 renders blocks 0 and 1 with the first record and all later ones with
        // the changed one; -1 never switches.
        engine->process (inputs, outputs, changeBlock >= 0 && b >= changeBlock ? changedRecord : record, block);
    }
    return output;
}
} // namespace

int main (int argc, char** argv)
{
    // argc includes the program name: nine arguments, or eleven with the optional pair. Half a
    // pair is refused.
    if (argc != 10 && argc != 12)
    {
        std::fprintf (stderr, "usage: kx_di_reference channels rate block blocks drive comp exponent bypass out [from drive]\n");
        return 1;
    }
    const int channels = std::atoi (argv[1]);
    const double rate = std::atof (argv[2]);
    const int block = std::atoi (argv[3]);
    const int blocks = std::atoi (argv[4]);
    KX::SorvikSoundStudiosDISettings settings;
    settings.drive = std::atof (argv[5]);
    settings.comp = std::atof (argv[6]);
    const auto exponent = uint32_t (std::atoi (argv[7]));
    settings.bypassed = std::atoi (argv[8]) != 0;
    const std::string path = argv[9];
    const int changeBlock = argc == 12 ? std::atoi (argv[10]) : -1;
    const double changedDrive = argc == 12 ? std::atof (argv[11]) : settings.drive;
    // atoi and atof turn text that is not a number into 0, which the checks on channels, rate and
    // sizes catch. A negative exponent has wrapped to a huge unsigned value and fails the last
    // one.
    if ((channels != 1 && channels != 2) || rate <= 0.0 || block <= 0 || blocks <= 0 || exponent > 4)
    {
        std::fprintf (stderr, "kx_di_reference: arguments out of range\n");
        return 1;
    }

    const auto output = channels == 1 ? render<1> (rate, block, blocks, settings, exponent, changeBlock, changedDrive)
                                      : render<2> (rate, block, blocks, settings, exponent, changeBlock, changedDrive);
    std::FILE* file = std::fopen (path.c_str(), "wb");
    if (file == nullptr)
    {
        std::fprintf (stderr, "kx_di_reference: cannot write %s\n", path.c_str());
        return 2;
    }
    bool ok = true;
    for (const auto& channel : output)
        ok = ok && std::fwrite (channel.data(), sizeof (float), channel.size(), file) == channel.size();
    // fclose stands first so that the file is closed even after a failed write, and an error while
    // flushing the last data still counts.
    ok = std::fclose (file) == 0 && ok;
    return ok ? 0 : 2;
}
