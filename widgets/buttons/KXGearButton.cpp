/*
 * Draws a gear from an SVG text held in the code and passes mouse-downs to a handler. The
 * constructor turns the text into a child drawable, which paints itself, and resized fits that
 * child to the button. If the text does not parse, the button stays blank but still reports
 * mouse-downs.
 */
#include "widgets/buttons/KXGearButton.h"

// Upright teeth reach the edges of the box, diagonal ones point at its corners; each tip is
// 3.2 wide and 2.9 deep, round a hole of radius 5.5.
const char* const KXGearButton::kGearSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" width="24" height="24">)"
    R"(<path fill="#ffffff" fill-rule="evenodd" d="M9.70 3.20 L10.40 0 L13.60 0 L14.30 3.20 L15.48 3.59 L16.60 4.15 )"
    R"(L19.28 2.46 L21.54 4.72 L19.85 7.40 L20.41 8.52 L20.80 9.70 L24 10.40 L24 13.60 L20.80 14.30 L20.41 15.48 )"
    R"(L19.85 16.60 L21.54 19.28 L19.28 21.54 L16.60 19.85 L15.48 20.41 L14.30 20.80 L13.60 24 L10.40 24 L9.70 20.80 )"
    R"(L8.52 20.41 L7.40 19.85 L4.72 21.54 L2.46 19.28 L4.15 16.60 L3.59 15.48 L3.20 14.30 L0 13.60 L0 10.40 )"
    R"(L3.20 9.70 L3.59 8.52 L4.15 7.40 L2.46 4.72 L4.72 2.46 L7.40 4.15 L8.52 3.59 Z )"
    R"(M17.5 12 A5.5 5.5 0 1 0 6.5 12 A5.5 5.5 0 1 0 17.5 12 Z"/></svg>)";

KXGearButton::KXGearButton()
{
    if (auto xml = juce::parseXML (kGearSvg))
        mIcon = juce::Drawable::createFromSVG (*xml);
    if (mIcon != nullptr)
    {
        // This looks for the exact fill colour of kGearSvg; change one without the other and the
        // gear keeps the SVG's colour.
        mIcon->replaceColour (juce::Colours::white, juce::Colours::black);
        // The icon lies over the button, so it has to let clicks through for mouseDown to get
        // them.
        mIcon->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*mIcon);
    }
}

KXGearButton::~KXGearButton() = default;

void KXGearButton::mouseDown (const juce::MouseEvent& e)
{
    if (mMouseDownHandler)
        mMouseDownHandler (e);
}

void KXGearButton::resized()
{
    if (mIcon != nullptr)
        mIcon->setTransformToFit (getLocalBounds().toFloat(), juce::RectanglePlacement::centred);
}
