#pragma once

#include "core/messaging/KXNotificationCenter.h"
#include "core/support/KXFocusOrder.h"
#include "widgets/base/KXGenericParameterTargetHolder.h"
#include "widgets/base/KXSelectable.h"
#include "widgets/theme/KXColorSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <vector>

class IKXParameterController;
class IKXPlugInUI;
class KXPopupTextWidget;
struct KXMenuItem;
struct QRAAuxEntryState;

/**
    The common base of every control and display of the editor.

    A juce::Component with a tooltip that takes its colours from the component tree, can be
    selected and moved in the layout edit mode, edits its value in place through a small text
    box, and binds up to getNumParameters() parameter slots to plug-in parameters.

    Parameter binding. A slot holds the bound parameter's four-character id (the widget tables
    bind ids), or -1 while unbound. Values and gestures travel with that id: to the parameter
    controller directly (values, and gestures when no plug-in UI encloses the widget), or
    through the enclosing plug-in UI, which turns the id into the instance's index for its own
    bookkeeping and hands the id on to the controller. A user edit is one gesture per slot:
    only the first begin and the last end reach the host; values from the plug-in come back
    through setParameterValue with notify off and are never sent again.

    Out-of-range slots are not errors: getters answer neutral values, setters ignore them.
    Message thread only.
*/
class KXWidget : public juce::Component,
                 public juce::SettableTooltipClient,
                 public KXColorSource,
                 public KXGenericParameterTargetHolder,
                 public KXSelectable,
                 public IKXFocusWidget
{
public:
    KXWidget();

    /** Closes an open text box, then leaves the parameter controller. */
    ~KXWidget() override;

    //==============================================================================
    /** @name juce::Component */
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void setName (const juce::String& newName) override;
    bool hitTest (int x, int y) override;
    void lookAndFeelChanged() override;

    /** A placeholder look: a 1-pixel rectangle round the bounds in the current colour. */
    void paint (juce::Graphics&) override;

    //==============================================================================
    /** @name Operations subclasses override */
    /** Centre x of the selection bounds. */
    virtual int getCentreX();

    /** The bounds in the parent. */
    juce::Rectangle<int> getSelectionBounds() const override;
    virtual void setSampleRate (float sampleRate);
    virtual int getNumParameters() const;

    /** Called when the pending flag is cleared. */
    virtual void updatesFinished();

    /** The base every value widget calls after updating its own display state: with notify,
        sends the value through the plug-in UI and controller (or the notification centre)
        and then calls the value listeners. */
    virtual void setParameterValueAt (int slot, double value, bool notify);

    /** The controller's value of the slot's parameter; 0.0 without bound slots or controller. */
    virtual double getParameterValue (int slot);

    virtual void setSnapToResolution (bool snap);
    virtual void setMeterSource (int slot, const QRAAuxEntryState* source);
    virtual void setParameterIndicator (int slot, bool on, unsigned code);
    virtual bool isParameterIndicatorShown (int slot) const;

    /** The indicator colour code of the slot (see getIndicatorColour); 0 when out of range. */
    unsigned getParameterIndicatorCode (int slot) const;
    virtual void refreshParameter (int slot);
    virtual void updateFromParameter();

    /** On change only: setEnabled and repaint. */
    virtual void setWidgetEnabled (bool enabled);

    /** Value widgets parse the box's text into the slot's value. */
    virtual void setValueFromText (juce::TextEditor& editor, int slot);

    /** Number of text fields; 0 when the widget takes no typed value. */
    virtual int supportsTextEntry();
    virtual void moveTextEntryFocus (bool forward);

    /** Opens the in-place text box on the slot. It runs asynchronously: the call returns at
        once and the box applies its value (Enter or Tab) later, only while this widget lives.
        Nothing happens while a box is open on this widget already. */
    virtual void showTextEntry (int slot);
    virtual juce::String getValueText (int slot);

    /** Where the slot's text box goes, in local coordinates. */
    virtual juce::Rectangle<int> getTextEntryBounds (int slot);

    virtual void beginParameterGesture (int slot);
    virtual void endParameterGesture (int slot);
    virtual bool isParameterTouched (int slot) const;

    virtual void setDisplayScale (double scale, int slot);
    virtual void setDisplayOffset (double offset, int slot);
    virtual void setDisplayResolution (double resolution, int slot);
    virtual void setValueIncrement (double increment, int slot);
    virtual void incrementValue (bool fine);
    virtual void decrementValue (bool fine);

    virtual void setParameterDefault (double value, int slot);
    virtual void setParameterMin (double value, int slot);
    virtual void setParameterMax (double value, int slot);

    /** Forwards to setParameterValueAt (slot, value, notify). */
    virtual void setParameterValue (double value, int slot, bool notify);

    virtual double getParameterDefault (int slot) const;
    virtual double getParameterMin (int slot) const;
    virtual double getParameterMax (int slot) const;
    virtual double getCurrentValue (int slot);
    virtual double getDisplayedParameterValue (int slot);

    virtual void setMenuItems (const std::vector<KXMenuItem>& items);
    virtual void setItemNames (const std::vector<std::string>& names);
    /** names: count entries, or with count -1 a list ending in a null entry. */
    virtual void setMenuItemList (const char* const* names, int count);
    virtual void setItemTooltips (const std::vector<std::string>& tooltips);
    virtual double getSelectedItemValue();

    virtual void setWidgetBounds (int x, int y, int w, int h);
    virtual void resetState();
    virtual void setBufferedRendering (bool buffered);
    virtual void sizeToFit (int height);

    //==============================================================================
    /** @name Colours and text */
    /** The colour of the nearest colour-source ancestor; light grey without one. */
    juce::Colour getColour() const override;

    /** The text colour when one was set, else the contrast colour. */
    juce::Colour getTextColour() const;
    void setTextColour (juce::Colour colour);
    void setUseTextColour (bool use);
    bool usesTextColour() const { return mUseTextColour; }

    /** Whether a text colour was set explicitly (setTextColour). */
    bool hasTextColour() const { return mTextColourSet; }

    /** 0/1/2 = left/centre/right and top/centre/bottom. */
    void setHorizontalTextAlignment (int horizontal);
    void setTextAlignment (int horizontal, int vertical);
    juce::Justification getTextJustification() const;

    static int getDefaultFontHeight() { return 11; }
    static int getDefaultFontStyle() { return 0; }

    static const juce::Colour& getBlackColour();
    static const juce::Colour& getMidGreyColour();
    static const juce::Colour& getLightGreyColour();

    /** Indicator colours: 0 red, 1 blue, 2 green, 3 yellow, any other transparent. */
    static const juce::Colour& getIndicatorColour (unsigned code);

    //==============================================================================
    /** @name Text entry and focus */
    void setTextEntryAllowed (bool allowed) { mTextEntryAllowed = allowed; }
    bool isTextEntryAllowed() const { return mTextEntryAllowed; }

    /** Text entry allowed and the component enabled. */
    bool canEnterText() const override;

    /** The focus group the Tab walk stays in; 0 (the default) is no particular group. */
    int32_t getFocusGroup() const override { return mFocusGroup; }
    void setFocusGroup (int32_t group) { mFocusGroup = group; }

    /** Records the text box open on this widget (null: none). */
    void setOpenTextEntry (KXPopupTextWidget* box) { mOpenTextEntry = box; }
    KXPopupTextWidget* getOpenTextEntry() const { return mOpenTextEntry; }

    //==============================================================================
    /** @name Identity, layout and state */
    void setControlId (uint32_t id) { mControlId = id; }
    uint32_t getControlId() const { return mControlId; }

    /** The widget's rectangle in unscaled layout units; read back rounded (ties to even). */
    void setLayoutBounds (const juce::Rectangle<int>& bounds);
    juce::Rectangle<int> getLayoutBounds() const;

    void setUpdatesPending (bool pending);
    bool areUpdatesPending() const { return mUpdatesPending; }

    void setMovedSinceMouseDown (bool moved) { mMovedSinceMouseDown = moved; }
    bool hasMovedSinceMouseDown() const { return mMovedSinceMouseDown; }
    bool isSnappingToResolution() const { return mSnapToResolution; }

    //==============================================================================
    /** @name Mouse wheel */
    /** Whether the widget takes this wheel event (the global wheel policy): 1 always; 2 only
        with Alt. Otherwise the event goes on to the parent (a scrolling view still scrolls)
        and the answer is false. */
    bool shouldConsumeMouseWheel (const juce::MouseEvent&, const juce::MouseWheelDetails&);

    /** The process-wide wheel policy (2 at start: only with Alt). */
    static void setDefaultWheelPolicy (int policy);
    static int getDefaultWheelPolicy();

    //==============================================================================
    /** @name Cached painting */
    /** The graphics context's physical pixel scale. */
    static float getPhysicalPixelScale (juce::Graphics&);

    /** Renders the widget's static look once into an image at scale, by painting the caching
        root with the cache-rendering flag set. A widget of zero width or height gets no cache
        (it is painted uncached). */
    void paintCached (juce::Graphics&, float scale);
    void invalidateCachedImage();
    bool isCacheRendering() const { return mCacheRendering; }
    bool isCacheValid() const { return mCacheValid; }
    const juce::Image& getCachedImage() const { return mCachedImage; }
    float getCacheScale() const { return mCacheScale; }

    /** The component whose painting the cache is made from (nearest plug-in UI, else the
        top-level component); the shell installs its finder once. */
    using CachingRootFinder = std::function<juce::Component* (juce::Component*)>;
    static void setCachingRootFinder (CachingRootFinder finder);

    //==============================================================================
    /** @name Panels */
    /** A 3-pixel recessed edge round area, optionally filled inside it. */
    static void drawSunkenPanel (juce::Graphics&, const juce::Rectangle<int>& area, bool fill, juce::Colour fillColour);

    /** The shaded body of popup selectors and header-bar buttons. */
    static void drawShadedPanel (juce::Graphics&, const juce::Rectangle<int>& area, const juce::Colour& base,
                                 bool pressed, bool dim, const juce::Colour& outline);

    //==============================================================================
    /** @name Parameter binding */
    void setParameterController (IKXParameterController* controller);
    IKXParameterController* getParameterController() const { return mParameterController; }

    /** Binds a slot to a parameter (its four-character id); a slot >= getNumParameters() is
        ignored. */
    void bindParameter (int slot, int parameter);

    /** The slot's binding; -1 when unbound or out of range. */
    int getParameterIndex (int slot) const;

    double clampParameterValue (int slot, double value) const;

    /** Offers a click to the controller (host menus); true when it took it. */
    bool offerMouseDownToController (int parameter, const juce::MouseEvent& event);

    void setGenericParameterTarget (KXGenericParameterTarget* target);

    void addNotificationTarget (KXNotificationTarget* target);
    void deleteNotificationTargets();
    KXNotificationCenter& getNotificationCenter() { return mNotificationCenter; }

    /** The nearest IKXPlugInUI ancestor, cached once found. */
    IKXPlugInUI* findPlugInUI();

    /** The controller reports an edit, or the plug-in UI is in use. */
    bool isEditInProgress();

    /** The process-wide switch of parameter indicators (on at start). */
    static void setParameterIndicatorsEnabled (bool enabled);

    /** Owner hooks. */
    std::function<void (KXWidget*, bool touched, unsigned slot)> gestureHandler;
    std::vector<std::function<void (KXWidget*)>> valueListeners;

    int getWidgetTouchCount() const { return mWidgetTouchCount; }

protected:
    /** Repaints. */
    void selectionChanged() override;

    /** Number of parameter slots (each subclass sets its own; value controls 1). */
    int mNumParameterSlots = 0;

private:
    friend class KXPopupTextWidget;

    /** Sizes a per-slot vector to the slot count (new entries 0.0) and stores value there. */
    void setSlotValue (std::vector<double>& values, int slot, double value) const;

    int mWidgetTouchCount = 0;
    std::vector<bool> mIndicatorFlags;
    std::vector<unsigned> mIndicatorCodes;
    std::vector<int> mParameterIndices;
    std::vector<int> mTouchCounts;
    std::vector<double> mDefaults, mMinimums, mMaximums;
    uint32_t mControlId = 0;
    float mLayoutX = 0.0f, mLayoutY = 0.0f, mLayoutWidth = 0.0f, mLayoutHeight = 0.0f;
    IKXParameterController* mParameterController = nullptr;
    bool mCacheRendering = false;
    bool mCacheValid = false;
    juce::Image mCachedImage;
    float mCacheScale = 0.0f;
    bool mTextEntryAllowed = true;
    int32_t mFocusGroup = 0;
    KXNotificationCenter mNotificationCenter;
    int mHorizontalAlignment = 1;
    int mVerticalAlignment = 1;
    juce::Colour mTextColour;
    bool mUseTextColour = false;
    bool mTextColourSet = false;
    bool mSnapToResolution = false;
    bool mUpdatesPending = false;
    bool mMovedSinceMouseDown = false;
    KXPopupTextWidget* mOpenTextEntry = nullptr;
    IKXPlugInUI* mPlugInUI = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KXWidget)
};
