#pragma once

#include "core/parameters/IKXParameterValues.h"

#include <mutex>
#include <vector>

namespace KX
{
/**
    The base implementation of a plug-in instance's parameter values.

    Built over a parameter set (not owned) with the host's sample rate. A new object holds every
    parameter's default, has every changed flag set, two empty snapshot registers, no active
    register, the blend at (0.5, 0.5) and asks for a coefficient rebuild.

    Stores are clamped to the parameter's range, except for the built-ins: a store into
    "AB Blend" ('abBl') moves the snapshot blend, one into "OS Ratio" ('sOSe') sets the
    oversampling exponent. Values that are not finite are never stored.

    Products derive from it to build their coefficient packets; the snapshot, JSON state, undo,
    link and preset operations build on the protected state below.
*/
class KXParameterValues : public IKXParameterValues
{
public:
    /** The values of `parameterSet` (not owned, must outlive the object) at `sampleRate`. */
    KXParameterValues (IKXParameterSet* parameterSet, double sampleRate);
    ~KXParameterValues() override;

    KXParameterValues (const KXParameterValues&) = delete;
    KXParameterValues& operator= (const KXParameterValues&) = delete;

    void reservedOperation() override;
    void setUserData (void* userData) override;
    void* getUserData() override;
    const KXParameterIdGroups& getParameterIdGroups() override;
    bool needsCoefficientRefresh() override;

    void setNumSnapshots (int32_t count) override;
    int32_t getNumSnapshots() override;
    bool isSnapshotPopulated (int32_t index) override;
    int32_t getActiveSnapshot() override;
    void setSnapshotBlend (float x, float y, QRAParameterChangeList* changes) override;
    float getSnapshotBlend (int32_t axis) override;

    bool collectChanges (QRAParameterChangeList* changes) override;
    bool collectMoreChanges (QRAParameterChangeList* changes) override;
    bool isFirstOption() override;
    bool isSecondOption() override;
    bool isThirdOption() override;
    float getMeterValue() override;
    bool getEqCurveData (int32_t count, const float* inputs, float* outputs) override;
    bool getEqCurveDisplayRange (float& xMin, float& xMax, float& yMin, float& yMax) override;
    bool getCurveData (int32_t kind, int32_t count, const float* inputs, float* outputs) override;
    bool getCurveDataDisplayRange (int32_t kind, float& xMin, float& xMax, float& yMin, float& yMax) override;

    void notifyParametersChanged() override;
    void setChangeListener (KXParameterValuesCoefficientFlusher* listener) override;

    int32_t getNumParameters() override;
    char* copyParameterName (int32_t index, char* buffer, int32_t size) override;
    const char* getParameterName (int32_t index) override;
    const char* getParameterUnit (int32_t index) override;
    char* copyParameterUnit (int32_t index, char* buffer, int32_t size) override;
    bool isParameterAutomatable (int32_t index) override;
    uint32_t getParameterUnitType (int32_t index) override;
    const char* const* getParameterValueNames (int32_t index) override;
    KXParameterParser getParameterParser (int32_t index) override;
    KXParameterFormatter getParameterFormatter (int32_t index) override;
    KXParameterFormatter getParameterFormatterWithUnit (int32_t index) override;
    uint32_t getParameterNameGroupMemberIndex (int32_t index) override;
    double getParameterAuxValue (int32_t index) override;
    bool isParameterHidden (int32_t index) override;
    uint32_t getParameterNameGroup (int32_t index) override;
    uint32_t getParameterNameGroupMember (int32_t index) override;
    void* getParameterExtraInfo (int32_t index) override;
    double normalizedToParameterValue (int32_t index, double normalized) override;
    double parameterValueToNormalized (int32_t index, double value) override;
    double getParameterMax (int32_t index) override;
    double getParameterMin (int32_t index) override;
    double getParameterDefault (int32_t index) override;
    void setParameterDefault (int32_t index, double value) override;
    double getParameterValue (int32_t index) override;
    double getParameterValueById (uint32_t id) override;
    uint32_t getParameterTaper (int32_t index) override;
    double getParameterStep (int32_t index) override;
    double getParameterScale (int32_t index) override;
    uint32_t getParameterId (int32_t index) override;
    uint32_t findParameterIndex (uint32_t id) override;
    int32_t mapParameterIndex (int32_t index) override;

    void beginParameterGesture (int32_t index) override;
    void endParameterGesture (int32_t index) override;
    bool isParameterInGesture (int32_t index) override;

    void setParameterValue (int32_t index, double value, QRAParameterChangeList* changes) override;
    void setParameterValues (int32_t count,
                             const uint32_t* indices,
                             const double* values,
                             QRAParameterChangeList* changes) override;
    void setParameterValueRange (int32_t first,
                                 const double* values,
                                 int32_t count,
                                 QRAParameterChangeList* changes) override;
    void invalidateAllParameters() override;
    void beginAccumulatingUpdates() override;
    void flushAccumulatedUpdates() override;
    void setParameterValueLinked (int32_t index, double value, QRAParameterChangeList* changes) override;
    void setParameterValuesLinked (int32_t count,
                                   const uint32_t* indices,
                                   const double* values,
                                   QRAParameterChangeList* changes) override;
    bool usesGenericPresetSnapshots() override;
    void applyParameterValueLinked (int32_t index, double value, QRAParameterChangeList* changes) override;
    void applyParameterValuesLinked (int32_t count,
                                     const uint32_t* indices,
                                     const double* values,
                                     QRAParameterChangeList* changes) override;

    void setBypassed (bool bypassed, QRAParameterChangeList* changes) override;
    bool isBypassed() override;
    int32_t getBypassParameterIndex() override;

    void setSampleRate (const double& sampleRate) override;
    double getProcessingSampleRate() override;
    double getSampleRate() override;

    uint32_t getMaxOversamplingExponent() override;
    uint32_t getMaxOversamplingFactor() override;
    void setOversamplingExponent (uint32_t exponent) override;
    uint32_t getOversamplingExponent() override;
    uint32_t getOversamplingFactor() override;
    uint32_t clampOversamplingExponent (uint32_t exponent) override;

    bool coefficientsNeedRebuild() override;
    void clearCoefficientsNeedRebuild() override;

    bool isParameterChangedById (uint32_t id) override;
    bool isParameterChanged (int32_t index) override;
    void clearParameterChangedById (uint32_t id) override;
    void clearParameterChanged (int32_t index) override;
    void markParameterChangedById (uint32_t id) override;
    void markParameterChanged (int32_t index) override;

    uint32_t getHostStatus() override;
    IKXParameterSet* getParameterSet() override;
    void setHostStatus (uint32_t status) override;
    void markAllParametersChanged() override;
    void clearAllParametersChanged() override;

    std::recursive_mutex& getParameterLock() override;

    //==============================================================================
    /** Hooks run for the first touch of a parameter and for the release of its last open
        gesture; empty here. */
    virtual void parameterGestureBegan (int32_t index);
    virtual void parameterGestureEnded (int32_t index);

    /** Stores one value without notifying; the caller passes 0 <= index < count.
        - Not finite: ignored (answers false).
        - "AB Blend": ignored while a blend result is being applied; otherwise a new value is
          stored as given and moves the blend to (value, value). Answers true.
        - "OS Ratio": a new value is stored as given; the exponent becomes the value limited to
          0..maximum, truncated. Answers true.
        - Any other parameter: the value is limited to the parameter's range and also written
          into the active snapshot register; answers whether the value changed (then its
          changed flag is set).
        Each value actually stored is appended to `changes`. */
    bool storeParameterValue (int32_t index, double value, QRAParameterChangeList* changes);

    /** The lowest and highest sample rate accepted by setSampleRate. */
    static constexpr double kMinSampleRate = 8000.0;
    static constexpr double kMaxSampleRate = 768000.0;

protected:
    /** Hands a user's change (mode 0) or an applied value (mode 1) to the parameter links. */
    void propagateToLinks (int32_t index, double value, uint8_t mode, QRAParameterChangeList* changes);

    bool isValidIndex (int32_t index) const { return index >= 0 && index < mNumParameters; }

    IKXParameterSet* mParameterSet;
    void* mUserData = nullptr;
    KXParameterValuesCoefficientFlusher* mChangeListener = nullptr;
    bool mCoefficientsNeedRebuild = true;
    int32_t mAccumulateDepth = 0;
    int32_t mNumParameters;
    std::vector<double> mValues;
    std::vector<std::vector<double>> mSnapshots;
    std::vector<uint64_t> mSnapshotsUIDs;
    std::vector<bool> mSnapshotPopulated;
    int32_t mActiveSnapshot = -1;
    bool mApplyingBlend = false;
    float mBlendX = 0.5f;
    float mBlendY = 0.5f;
    std::vector<bool> mChangedFlags;
    std::vector<uint32_t> mGestureCounts;
    int32_t mBypassIndex = -2;
    double mSampleRate;
    uint32_t mHostStatus = 1024;
    int32_t mBlendIndex = -1;
    int32_t mOversamplingIndex = -1;
    uint32_t mOversamplingExponent = 0;
    uint32_t mMaxOversamplingExponent;

    std::recursive_mutex mParameterLock;
};
} // namespace KX
