/*
 * Builds a plug-in's editor from its parameter set and keeps the controls in step with the
 * instance. buildUI lays the shown parameters out on a grid and picks a builder by taper; the
 * builder makes the control and hands it to addControl, which binds it, adds it as a child and
 * files it in mWidgets under the parameter index. Later values, sample rates, controllers and
 * highlights reach the controls through that map. The controls' bounds add up to mContent, which
 * gives the UI its size.
 */
#include "shell/widgetui/KXPlugInGenericUI.h"

#include "core/control/targets/KXPluginParameterTarget.h"
#include "core/model/IQRAPlugIn.h"
#include "core/model/QRAPlugInEnvironment.h"
#include "core/support/KXCodes.h"
#include "shell/widgetui/KXLayoutTable.h"
#include "shell/widgetui/KXLogParameterTextTransformer.h"
#include "shell/widgetui/KXParameterValueNames.h"
#include "shell/widgetui/PluginUIParameterNT.h"
#include "widgets/buttons/KXGraphicToggleButton.h"
#include "widgets/menus/KXFlatPopupMenuWidget.h"

#include <cstdio>
#include <new>

namespace
{
constexpr uint32_t kMasterBypassId = KXFourCC ("mbyp");
constexpr uint32_t kBlendId = KXFourCC ("abBl");

// The counting and the placing pass of buildUI must share this test, or the row lengths would not
// fit the controls placed.
bool isShown (IQRAPlugIn& plugIn, int index)
{
    const uint32_t id = plugIn.getParameterId (index);
    return id != kMasterBypassId && id != kBlendId;
}
} // namespace

// Presence flags 0x3F leave the taper bit out: every generic knob keeps the knob's own taper.
const KXKnobStripStyle KXPlugInGenericUI::kKnobStyles[2] = {
    { -1, 2, 179, 187, 188, 255, 0.1f, 0.1f, 1, 0, 0x3F },
    { -1, 2, 179, 187, 188, 255, 0.1f, 0.1f, 1, 1, 0x3F },
};

KXPlugInGenericUI::KXPlugInGenericUI (IQRAPlugIn* plugIn, IQRAPlugInEnvironment* environment)
    : KXPlugInUI (plugIn, environment)
{
}

KXPlugInGenericUI::~KXPlugInGenericUI()
{
    // The edit mode's overlays sit inside the controls: gone before the controls are.
    setEditMode (false);
    // The controls were made with new and mWidgets holds only bare pointers, so deleting the
    // children is what frees them.
    deleteAllChildren();
}

//==============================================================================
bool KXPlugInGenericUI::buildUI()
{
    auto* p = getPlugIn();
    if (p == nullptr)
        return false;

    const int n = (int) p->getNumParameters();
    int count = 0;
    for (int i = 0; i < n; ++i)
        count += isShown (*p, i) ? 1 : 0;

    if (count > 0)
    {
        // With 10 shown parameters and 8 columns, rowWidth is 8 * 69 + 15 = 567, centre 283,
        // lastRow 9 / 8 = 1 and lastRowCount 2. As count is above 0 here, columns is at least 1
        // and the divisions below hold.
        const int wanted = p->getGenericUIColumns();
        const int columns = juce::jmin (count, wanted > 0 ? wanted : kDefaultColumns);
        const int rowWidth = columns * kColumnPitch + 15;
        const int centre = rowWidth < 250 ? 125 : rowWidth / 2;
        const int lastRow = (count - 1) / columns;
        const int lastRowCount = count - lastRow * columns;
        mContent = {};

        for (int i = 0, k = 0; i < n; ++i)
        {
            if (! isShown (*p, i))
                continue;
            const int row = k / columns, column = k % columns;
            const int inRow = row == lastRow ? lastRowCount : columns;
            // A row spans inRow * 69 - 5 pixels, and + 32 leads from a control's left edge to its
            // centre. With centre at 283, a row of 8 starts at 283 - 273 + 32 = 42 and a last row
            // of 2 at 283 - 66 + 32 = 249, so the short row is centred too.
            const juce::Point<int> at { centre - (inRow * kColumnPitch - 5) / 2 + column * kColumnPitch + 32, row * kRowPitch + 45 };
            ++k;

            switch (p->getParameterTaper (i))
            {
                case 0:
                case 1:
                case 3:
                case 4: addKnob (i, at); break;
                case 2:
                    if (p->getParameterMax (i) == 1.0)
                        addToggle (i, at);
                    else
                        addMenu (i, at);
                    break;
                default: break;
            }
        }
    }

    mBuilt = true;
    // mContent is complete only after the loop. If no control was placed it is empty, and the UI
    // becomes 10 x 10.
    const auto bounds = getUIBounds();
    setSize (bounds.right, bounds.bottom);
    return true;
}

KXWidget* KXPlugInGenericUI::addControl (KXWidget* w, int index, juce::Point<int> centre)
{
    auto& p = *getPlugIn();
    char name[128] = {};
    p.copyParameterName (index, name, (int32_t) sizeof (name));
    name[sizeof (name) - 1] = 0;
    w->setName (juce::String::fromUTF8 (name));
    // The value is set before the notification target is attached, so this first setting cannot
    // reach the instance through it.
    w->setParameterValue (p.getParameterValue (index), 0, false);
    w->addNotificationTarget (new PluginUIParameterNT (this, index));
    w->setControlId (p.getParameterId (index));

    const juce::Rectangle<int> bounds { centre.x - 32, centre.y - 35, 64, 70 };
    w->setBounds (bounds);
    // An empty map marks the first control, so the emplace below has to follow this test. Joining
    // the first bounds to the initial empty rectangle would stretch the content to the corner 0,
    // 0.
    mContent = mWidgets.empty() ? bounds : mContent.getUnion (bounds);

    addAndMakeVisible (w);
    mWidgets.emplace (index, w);
    w->getProperties().set ("EditableComponent", 1);
    w->setGenericParameterTarget (p.getParameterTarget (index));
    return w;
}

// Taper 0 gets style 0 and plain number texts; taper 1 gets style 1 and dB texts, so 0.5 reads as
// about -6. Tapers 3 and 4 get style 1 and keep the knob's own texts.
KXWidget* KXPlugInGenericUI::addKnob (int index, juce::Point<int> centre)
{
    auto& p = *getPlugIn();
    const int taper = (int) p.getParameterTaper (index);
    auto* knob = new KXKnobStripWidget (&kKnobStyles[taper == 0 ? 0 : 1]);
    knob->setParameterMin (p.getParameterMin (index), 0);
    knob->setParameterMax (p.getParameterMax (index), 0);
    knob->setParameterDefault (p.getParameterDefault (index), 0);
    knob->setDisplayScale (1.0, 0);
    knob->setDisplayResolution (p.getParameterStep (index), 0);
    knob->setRingWidth (0.12f);
    knob->setFilmStripMode (false);
    if (taper == 0)
        knob->setTextTransformer (new KXParameterTextTransformer());
    else if (taper == 1)
        knob->setTextTransformer (new KXLogParameterTextTransformer());
    return addControl (knob, index, centre);
}

KXWidget* KXPlugInGenericUI::addMenu (int index, juce::Point<int> centre)
{
    auto* menu = new KXFlatPopupMenuWidget (juce::String());
    menu->setItemNames (getFormattedParameterValues (*getPlugIn(), index));
    return addControl (menu, index, centre);
}

KXWidget* KXPlugInGenericUI::addToggle (int index, juce::Point<int> centre)
{
    auto* toggle = new KXGraphicToggleButton();
    toggle->setImageSet (4);
    return addControl (toggle, index, centre);
}

KXRect KXPlugInGenericUI::getUIBounds()
{
    return { 0, 0, mContent.getRight() + 10, mContent.getBottom() + 10 };
}

//==============================================================================
void KXPlugInGenericUI::setParameterController (IKXParameterController* controller)
{
    mParameterController = controller;
    for (const auto& entry : mWidgets)
        entry.second->setParameterController (controller);
}

void KXPlugInGenericUI::setSampleRate (const double& sampleRate)
{
    KXPlugInUI::setSampleRate (sampleRate);
    for (const auto& entry : mWidgets)
        entry.second->setSampleRate ((float) sampleRate);
}

void KXPlugInGenericUI::parameterChanged (int index, double value)
{
    KXPlugInUI::parameterChanged (index, value);
    // A parameter without a control gives an empty range and ends here. A control being held is
    // passed over, so the incoming value does not pull it away from the user.
    const auto range = mWidgets.equal_range (index);
    for (auto it = range.first; it != range.second; ++it)
        if (! it->second->isParameterTouched (-1))
            it->second->setParameterValue (value, 0, false);
}

void KXPlugInGenericUI::parametersChanged (int count, const int* indices, const double* values)
{
    for (int i = 0; i < count; ++i)
        parameterChanged (indices[i], values[i]);
}

int KXPlugInGenericUI::setParameterHighlight (uint32_t id, bool on, int colourCode)
{
    auto* p = getPlugIn();
    if (p == nullptr)
        return 0;
    const auto range = mWidgets.equal_range ((int) p->findParameterIndex (id));
    for (auto it = range.first; it != range.second; ++it)
        for (int slot = 0; slot < it->second->getNumParameters(); ++slot)
            if ((uint32_t) it->second->getParameterIndex (slot) == id)
                it->second->setParameterIndicator (slot, on, (unsigned) colourCode);
    return 0;
}

std::string KXPlugInGenericUI::getLayoutDump()
{
    std::vector<KXLayoutTableRow> rows;
    for (auto* child : getChildren())
        if (auto* w = dynamic_cast<KXWidget*> (child))
        {
            const auto b = w->getBounds();
            rows.push_back ({ w->getControlId(), b.getY(), b.getX(), b.getWidth(), b.getHeight() });
        }
    return formatLayoutTable (rows);
}

void KXPlugInGenericUI::dumpLayout()
{
    std::fputs (getLayoutDump().c_str(), stdout);
    // Flushed at once, as standard output may be buffered when it goes to a file or pipe.
    std::fflush (stdout);
}

//==============================================================================
void registerGenericPlugInUI()
{
    // When memory runs out the factory returns null instead of throwing. Controls appear only once
    // buildUI is called on the new UI.
    QRAPlugInEnvironment::setGenericPlugInUIFactory ([] (IQRAPlugIn* plugIn, IQRAPlugInEnvironment* environment) -> IKXPlugInUI* {
        return new (std::nothrow) KXPlugInGenericUI (plugIn, environment);
    });
}
