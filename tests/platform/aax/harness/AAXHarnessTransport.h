#pragma once

#include "platform/aax/AAX_ITransport.h"

#include <atomic>

namespace KXTest
{
/** The host's transport: a tempo the test sets. */
class AAXHarnessTransport : public AAX_ITransport
{
public:
    AAX_Result GetCurrentTempo (double* tempo) const override;
    void setTempo (double tempo) { mTempo.store (tempo); }

private:
    std::atomic<double> mTempo { 120.0 };
};
} // namespace KXTest
