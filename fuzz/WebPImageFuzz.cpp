// The WebP reader as a bundle's picture reaches it: a picture it takes is whole, one it refuses
// is a null image, and nothing it reads runs past the bytes.
#include "fuzz/support/KXFuzzProcess.h"

#include "widgets/images/WebPImageFormat.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::WebPImageFormat format;
    juce::MemoryInputStream signature (data, size, false);
    if (! format.canUnderstand (signature))
        return 0;

    juce::MemoryInputStream stream (data, size, false);
    const juce::Image image = format.decodeImage (stream);
    if (image.isValid() && (image.getWidth() <= 0 || image.getHeight() <= 0 || ! image.hasAlphaChannel()))
        KXFuzz::fail ("WebP image", "a decoded picture has no pixels or no alpha");
    return 0;
}
