/*
 * Turns lists of base-10 exponents and label texts into meter scales whose levels are linear, and
 * hands them out by reference. One exponent unit is 10 dB, so the digital mark at -0.5 carries the
 * label "-5". The tables are built together on the first accessor call and then stay in place,
 * because each scale holds a raw pointer into the mark vector stored beside it.
 */
#include "widgets/drawing/KXMeterScales.h"

#include <cmath>
#include <vector>

namespace
{
float power (double exponent) { return std::pow (10.0f, (float) exponent); }

/** A scale whose marks and their storage live as long as the process. */
struct StoredScale
{
    std::vector<KXMeterMark> marks;
    KXMeterScale scale;

    // Exponents and labels are paired by index, so both lists must have the same length. The top,
    // bottom and curve arguments are exponents too and go through power(): a bottom of -6.0
    // becomes a level of about 0.000001.
    StoredScale (const char* name, uint32_t absolute, const std::vector<double>& exponents, const std::vector<const char*>& labels,
                 double top, double bottom, double curve)
    {
        jassert (exponents.size() == labels.size());
        for (size_t i = 0; i < exponents.size(); ++i)
            marks.push_back ({ power (exponents[i]), labels[i] });
        // The pointer is taken after the loop because push_back may move the marks while the
        // vector grows.
        scale = { marks.data(), absolute, (int32_t) marks.size(), (double) power (top), (double) power (bottom),
                  (double) power (curve), name };
    }
};

/** from, from - step, ... down to to (one decimal place). */
std::vector<double> steps (double from, double to, double step, std::vector<double> tail = {})
{
    std::vector<double> e;
    // Rounding keeps the last step when the division lands just below a whole number: 1.2 to -1.2
    // by 0.4 gives n = 6 and so seven values.
    const int n = (int) std::lround ((from - to) / step);
    for (int i = 0; i <= n; ++i)
        e.push_back (std::round ((from - i * step) * 10.0) / 10.0);
    // The tail is for coarser marks below the even steps; it is appended as given, without
    // rounding.
    e.insert (e.end(), tail.begin(), tail.end());
    return e;
}

const double kBroadcastCurve = -0.857;
const double kBbcCurve = -20.0 / 17.0;

// Gives 21 even steps plus 6 tail values, so both digital label lists need 27 entries.
std::vector<double> digitalExponents() { return steps (0.0, -2.0, 0.1, { -2.5, -3.0, -3.5, -4.0, -5.0, -6.0 }); }

struct Tables
{
    StoredScale uk { "UK PPM", 0, steps (1.2, -1.2, 0.4), { "7", "6", "5", "4", "3", "2", "1" }, 1.4, -1.4, kBbcCurve };
    StoredScale ebu { "EBU PPM", 0, steps (1.2, -1.2, 0.4), { "12", "8", "4", "Test", "-4", "-8", "-12" }, 1.4, -1.4, kBbcCurve };
    StoredScale ieeePpm { "IEEE PPM", 0, steps (1.4, -1.4, 0.2),
                          { "", "4", "", "0", "", "-4", "", "Test", "", "-12", "", "-16", "", "-20", "" }, 1.6, -1.6, kBroadcastCurve };
    StoredScale ieeeVu { "IEEE VU", 0, { 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1, -0.1, -0.3, -0.6, -1.6, -1.8 },
                         { "", "3", "", "", "0", "", "", "-3", "-5", "-7", "-10", "-20", "" }, 0.8, -1.8, kBroadcastCurve };
    StoredScale din { "DIN PPM", 0, steps (1.1, -0.4, 0.1, { -0.9, -1.4, -1.9, -2.4, -2.9, -3.4, -4.4 }),
                      { "5", "", "", "", "", "0", "", "", "", "", "-5", "", "", "", "", "-10", "", "-20", "", "-30", "", "-40", "-50" },
                      1.1, -4.4, kBroadcastCurve };
    StoredScale nordic { "Nordic PPM", 0, steps (1.8, -3.6, 0.3),
                         { "12", "", "6", "", "Test", "", "-6", "", "-12", "", "-18", "", "-24", "", "-30", "", "-36", "", "-42" },
                         1.8, -3.6, kBroadcastCurve };
    StoredScale digital { "Digital PPM", 1, digitalExponents(),
                          { "0", "", "", "", "", "-5", "", "", "", "", "-10", "", "", "", "", "-15", "", "", "", "", "-20",
                            "-25", "-30", "-35", "-40", "-50", "-60" },
                          0.0, -6.0, kBroadcastCurve };
    StoredScale digitalUnsigned { "Digital PPM", 1, digitalExponents(),
                                  { "0", "", "", "", "", "5", "", "", "", "", "10", "", "", "", "", "15", "", "", "", "", "20",
                                    "25", "30", "35", "40", "50", "60" },
                                  0.0, -6.0, kBroadcastCurve };
    StoredScale frontPanel { "QRA Front Panel", 1, { 0.0, -0.3, -0.6, -0.9, -1.2, -1.8, -2.4, -3.0, -3.6, -4.2, -4.8, -5.4 },
                             { "0", "3", "6", "9", "12", "18", "24", "30", "36", "42", "48", "54" }, 0.0, -6.0, kBroadcastCurve };

    // These copies share the mark pointers of the members above, which must therefore be declared
    // first. The order is the public index order; the signed digital scale has to stay last to
    // remain the default.
    KXMeterScale list[KXMeterScales::kScaleCount] = { uk.scale, ebu.scale, ieeePpm.scale, ieeeVu.scale,
                                                      din.scale, nordic.scale, digital.scale };
};

const Tables& tables()
{
    // A function-local static is built once, even if several threads make the first call together.
    static const Tables t;
    return t;
}
} // namespace

namespace KXMeterScales
{
const KXMeterScale* getScaleList() { return tables().list; }

// An index of -1 gives the first scale and 9 gives the last.
const KXMeterScale& getScale (int index) { return tables().list[juce::jlimit (0, kScaleCount - 1, index)]; }

const KXMeterScale& getDefaultScale() { return getScale (kDefaultScaleIndex); }
const KXMeterScale& getUnsignedDigitalScale() { return tables().digitalUnsigned.scale; }
const KXMeterScale& getFrontPanelScale() { return tables().frontPanel.scale; }

const juce::Colour& getMidGrey()
{
    static const juce::Colour c ((juce::uint8) 0x80, (juce::uint8) 0x80, (juce::uint8) 0x80);
    return c;
}

const juce::Colour& getSilver()
{
    static const juce::Colour c ((juce::uint8) 0xC0, (juce::uint8) 0xC0, (juce::uint8) 0xC0);
    return c;
}
} // namespace KXMeterScales
