#pragma once

#include "platform/aax/AAX_IViewContainer.h"

#include <string>
#include <vector>

namespace KXTest
{
/** The host's window for an editor: a kind and handle the test chooses, modifier keys to
    report, and a log of the editor's requests ("size <vert>x<horz>", "mouseDown <id> <mods>").
    Size requests and mouse-downs answer what the test sets. */
class AAXHarnessViewContainer : public AAX_IViewContainer
{
public:
    AAXHarnessViewContainer (int32_t type, void* handle) : mType (type), mHandle (handle) {}

    int32_t GetType() const override { return mType; }
    void* GetPtr() const override { return mHandle; }
    AAX_Result GetModifiers (uint32_t* modifiers) const override;
    AAX_Result SetViewSize (const AAX_Point& size) override;
    AAX_Result HandleParameterMouseDown (AAX_CParamID id, uint32_t modifiers) override;

    void setModifiers (uint32_t modifiers) { mModifiers = modifiers; }
    void setSizeResult (AAX_Result result) { mSizeResult = result; }
    void setMouseDownResult (AAX_Result result) { mMouseDownResult = result; }
    const std::vector<std::string>& calls() const noexcept { return mCalls; }
    const AAX_Point& size() const noexcept { return mSize; }

private:
    int32_t mType;
    void* mHandle;
    uint32_t mModifiers = 0;
    AAX_Result mSizeResult = AAX_SUCCESS;
    AAX_Result mMouseDownResult = AAX_SUCCESS;
    AAX_Point mSize;
    std::vector<std::string> mCalls;
};
} // namespace KXTest
