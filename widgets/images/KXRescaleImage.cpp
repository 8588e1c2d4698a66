#include "widgets/images/KXRescaleImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
/** The source span one destination row or column covers: first index, its weight, the number
    of full-weight indices after it and the weight of the last, partial index. */
struct Span
{
    int first = 0;
    int firstWeight = 0;
    int fullCount = 0;
    int lastWeight = 0;
};

/** Spans of every destination index along one axis. start is accumulated by adding the inverse
    factor; the end is clipped to the source size so the last span never reaches past it. */
std::vector<Span> makeSpans (int sourceSize, int destSize, float inverse, int weight)
{
    std::vector<Span> spans ((size_t) destSize);
    float start = 0.0f;

    for (auto& span : spans)
    {
        const float end = std::min ((float) sourceSize, start + inverse);
        const int first = std::min ((int) start, sourceSize - 1);
        span.first = first;
        span.firstWeight = (int) (((float) first + 1.0f - start) * (float) weight);
        span.fullCount = std::max (0, (int) (end - (float) first - 1.0f));
        span.lastWeight = (int) ((end - (float) (int) end) * (float) weight);

        // The partial end only exists inside the source.
        if (first + 1 + span.fullCount >= sourceSize)
        {
            span.fullCount = std::max (0, sourceSize - first - 1);
            span.lastWeight = 0;
        }

        start += inverse;
    }

    return spans;
}

void reduce (const juce::Image& source, juce::Image& dest, float scaleX, float scaleY)
{
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (dest, juce::Image::BitmapData::writeOnly);
    const int channels = in.pixelStride;

    const auto inverseX = (float) (1.0 / (double) scaleX);
    const auto inverseY = (float) (1.0 / (double) scaleY);
    const int fx = (int) (scaleX * 1024.0f);
    const int fy = (int) (scaleY * 1024.0f);

    const auto columns = makeSpans (source.getWidth(), dest.getWidth(), inverseX, fx);
    const auto rows = makeSpans (source.getHeight(), dest.getHeight(), inverseY, fy);

    // Column (index, weight) pairs of each destination column, laid out once for every row.
    std::vector<std::pair<int, int>> columnWeights;
    std::vector<size_t> columnStart;
    for (const auto& c : columns)
    {
        columnStart.push_back (columnWeights.size());
        columnWeights.emplace_back (c.first, c.firstWeight);
        for (int k = 1; k <= c.fullCount; ++k)
            columnWeights.emplace_back (c.first + k, fx);
        if (c.lastWeight > 0)
            columnWeights.emplace_back (c.first + c.fullCount + 1, c.lastWeight);
    }
    columnStart.push_back (columnWeights.size());

    for (int j = 0; j < dest.getHeight(); ++j)
    {
        const auto& r = rows[(size_t) j];
        auto* target = out.getLinePointer (j);

        for (int i = 0; i < dest.getWidth(); ++i)
        {
            uint32_t sums[4] { 0x80000, 0x80000, 0x80000, 0x80000 };

            auto addRow = [&] (int y, int rowWeight)
            {
                if (rowWeight == 0)
                    return;

                const auto* line = in.getLinePointer (y);
                for (auto k = columnStart[(size_t) i]; k < columnStart[(size_t) i + 1]; ++k)
                {
                    const auto [x, columnWeight] = columnWeights[k];
                    const auto w = (uint32_t) (columnWeight * rowWeight);
                    const auto* pixel = line + (size_t) x * (size_t) channels;
                    for (int b = 0; b < channels; ++b)
                        sums[b] += pixel[b] * w;
                }
            };

            addRow (r.first, r.firstWeight);
            for (int k = 1; k <= r.fullCount; ++k)
                addRow (r.first + k, fy);
            addRow (r.first + r.fullCount + 1, r.lastWeight);

            auto* pixel = target + (size_t) i * (size_t) out.pixelStride;
            for (int b = 0; b < channels; ++b)
                pixel[b] = (uint8_t) std::min<uint32_t> (255, sums[b] >> 20);
        }
    }
}
} // namespace

juce::Image rescaleImage (const juce::Image& source, float scaleX, float scaleY)
{
    if (source.isNull() || ! std::isfinite (scaleX) || ! std::isfinite (scaleY) || scaleX <= 0.0f || scaleY <= 0.0f)
        return {};

    // Sizes are truncated in single precision, as the reduction's weights are; a size beyond
    // what an image can address is refused rather than overflowing the conversion.
    const float width = (float) source.getWidth() * scaleX;
    const float height = (float) source.getHeight() * scaleY;
    if (width < 1.0f || height < 1.0f || (double) width * (double) height * 4.0 > (double) std::numeric_limits<int>::max())
        return {};

    const int newWidth = (int) width;
    const int newHeight = (int) height;

    if (scaleX < 1.0f && scaleY < 1.0f)
    {
        juce::Image result (source.getFormat(), newWidth, newHeight, false);
        reduce (source, result, scaleX, scaleY);
        return result;
    }

    juce::Image result (source.getFormat(), newWidth, newHeight, true);
    juce::Graphics g (result);
    g.drawImage (source, juce::Rectangle<float> (0.0f, 0.0f, (float) newWidth, (float) newHeight),
                 juce::RectanglePlacement::stretchToFit);
    return result;
}
