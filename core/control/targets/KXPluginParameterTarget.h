#pragma once

#include "core/control/targets/KXGenericParameterTarget.h"

class IQRAPlugIn;

/** The target of one parameter of one plug-in instance; its operations forward to the
    instance's parameter queries. Registers itself under "/plugin/<instance address>/<id>"
    while it lives. The instance must outlive it.
*/
class KXPluginParameterTarget : public KXGenericParameterTarget
{
public:
    KXPluginParameterTarget (IQRAPlugIn* plugIn, uint32_t parameterIndex);
    ~KXPluginParameterTarget() override;

    std::string getAddress() override { return mAddress; }

    /** Info path " > " instance name " > " parameter name. */
    std::string getDisplayName() override;

    int getNumNameComponents() override { return 3; }

    /** 0 the info path, 1 the instance's name, 2 the parameter's name, else empty. */
    std::string getNameComponent (int level) override;
    std::string getGroupName() override;

    /** The parameter's name (at most 255 characters). */
    std::string getValueText() override;
    double getMaximum() override;
    double getMinimum() override;
    double getDefault() override;
    uint32_t getMode() override;
    double getStep() override;
    double getScaler() override;
    int getUnitType() override;
    std::string getUnitText() override;
    double getValue() override;

    /** Sets the parameter as a change not made in the editor. */
    void setValue (double value) override;

    IQRAPlugIn* getPlugIn() const { return mPlugIn; }
    uint32_t getParameterIndex() const { return mParameterIndex; }
    uint32_t getParameterId() const { return mParameterId; }

private:
    std::string getParameterName();

    IQRAPlugIn* const mPlugIn;
    const uint32_t mParameterIndex;
    const uint32_t mParameterId;
    const std::string mAddress;
};
