/*
 * Builds the About pane once, in its constructor, and has no layout step afterwards. A running
 * offset, top, moves down the scrolled content as the logos, labels, links and reveal button are
 * placed, so the order of the statements is the order on screen. The content starts at the pane's
 * height and gets its real height last, when top is known. mWidgets owns the widgets, while
 * mContent just shows them.
 */
#include "shell/panels/KXPluginLogoView_About.h"

#include "core/model/IKXPlugInUI.h"
#include "core/model/IQRAPlugIn.h"
#include "core/presets/library/KXPresetFiles.h"
#include "core/support/KXVersion.h"
#include "shell/panels/KXPluginLogoView.h"
#include "shell/view/KXActionTextButton.h"
#include "widgets/decor/KXImageWidget.h"
#include "widgets/decor/KXLabelWidget.h"
#include "widgets/images/KXResourceImages.h"

namespace
{
// Each logo is scaled to this height and keeps its proportions: a 300 by 120 image becomes 300 *
// 80 / 120 = 200 pixels wide. The division is an integer one, so widths round down.
constexpr int kLogoHeight = 80;
constexpr int kLogoGap = 8;
} // namespace

// __DATE__ is fixed when this source file is compiled, so an incremental build that doesn't
// recompile it keeps the earlier date.
juce::String KXPluginLogoView_About::getBuildDate() { return __DATE__; }

KXPluginLogoView_About::KXPluginLogoView_About (KXPluginLogoView& logoView)
{
    setSize (logoView.getContentWidth(), logoView.getContentHeight());
    mViewport.setBounds (0, 0, KXPluginLogoView::kWidth - 8, getHeight());
    // The false leaves ownership with this class: mContent is a member, and the viewport must not
    // delete it.
    mViewport.setViewedComponent (&mContent, false);
    addAndMakeVisible (mViewport);
    const int contentWidth = mViewport.getWidth() - getLookAndFeel().getDefaultScrollbarWidth();
    // A provisional height. It gives r a bottom edge, which the spacing above the build date needs
    // later.
    mContent.setSize (contentWidth, getHeight());

    auto* plugIn = logoView.getPlugInUI() != nullptr ? logoView.getPlugInUI()->getPlugIn() : nullptr;
    const auto r = mContent.getLocalBounds().reduced (8);
    int top = r.getY();
    // Captures top by reference and moves it on by the label's height, so each call lands below
    // the one before. Any extra gap has to be added to top before the call.
    const auto addLabel = [&] (const juce::String& text, int height, const std::string& link) {
        auto label = std::make_unique<KXLabelWidget>();
        label->setName (text);
        label->setTextAlignment (1, 1);
        label->setLinkURL (link);
        label->setLinkLauncher (logoView.getLauncher());
        label->setBounds (r.getX(), top, r.getWidth(), height);
        top += height;
        mContent.addAndMakeVisible (*label);
        mWidgets.push_back (std::move (label));
    };

    // 1. The logos, scaled to one height and centred as a row.
    std::vector<juce::Image> logos;
    // A view without a plug-in UI shows no logos or links. Images that fail to load or have no
    // height are left out, which also keeps the divisions by height below from dividing by zero.
    if (plugIn != nullptr)
        for (const auto& name : plugIn->getLogoImageNames())
            if (auto image = loadResourceImage (name); image.isValid() && image.getHeight() > 0)
                logos.push_back (image);
    if (! logos.empty())
    {
        top += 8;
        int total = 0;
        for (const auto& image : logos)
            total += image.getWidth() * kLogoHeight / image.getHeight() + kLogoGap;
        int x = r.getCentreX() - total / 2 + kLogoGap;
        for (const auto& image : logos)
        {
            const int width = image.getWidth() * kLogoHeight / image.getHeight();
            auto widget = std::make_unique<KXImageWidget>();
            widget->setImage (image, false);
            widget->setBounds (x, top, width, kLogoHeight);
            x += width + kLogoGap;
            mContent.addAndMakeVisible (*widget);
            mWidgets.push_back (std::move (widget));
        }
        top += kLogoHeight + 16;
    }

    // 2.-4. Name, version and links.
    addLabel (plugIn != nullptr ? juce::String::fromUTF8 (plugIn->getName (0).c_str()) : juce::String(), 30, {});
    addLabel ("v." + juce::String (getFrameworkVersionString()), 18, {});
    if (plugIn != nullptr)
    {
        const auto links = plugIn->getLinks();
        if (! links.empty())
            top += 16;
        for (const auto& link : links)
        {
            addLabel (juce::String::fromUTF8 (link.label.c_str()), 18, link.url);
            // link.kind is used as extra space below the link. Capping it while it is still
            // unsigned means a huge value adds 1000 pixels and can't turn negative in the cast to
            // int.
            top += (int) std::min<uint32_t> (link.kind, 1000);
        }
    }

    // 5. The bundle's folder, through xdg-open.
    top += 16;
    auto reveal = std::make_unique<KXActionTextButton> ("Reveal Plug In File...");
    // The launcher is copied when the pane is built, so a later setLauncher doesn't reach this
    // button. The bundle folder is looked up on each click.
    reveal->setAction ([launcher = logoView.getLauncher()] { revealFileInBrowser (getBundleFolder().getFullPathName().toStdString(), launcher); });
    const int width = reveal->getBestWidthForHeight (24);
    reveal->setBounds (r.getCentreX() - width / 2, top, width, 24);
    top += 24;
    mContent.addAndMakeVisible (*reveal);
    mWidgets.push_back (std::move (reveal));

    // 6. Push the rest towards the bottom of a tall pane.
    top += std::min (std::max (16, getHeight() - top - 70), std::max (0, r.getBottom() - top));

    // In a 472-pixel pane with top at 200, the gap is min (max (16, 202), 264) = 202, so this
    // label starts at 402. If top has already passed r's bottom, the gap is 0 and the label
    // follows directly.
    addLabel ("Built: " + getBuildDate(), 18, {});
    mContent.setSize (contentWidth, top + 8);
}

// mContent is declared after mViewport and so is destroyed first. Detaching it here ends the
// viewport's use of it before that happens.
KXPluginLogoView_About::~KXPluginLogoView_About() { mViewport.setViewedComponent (nullptr, false); }
