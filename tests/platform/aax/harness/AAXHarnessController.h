#pragma once

#include "platform/aax/AAX_IController.h"

#include <map>
#include <mutex>
#include <vector>

namespace KXTest
{
/** The host's controller of one effect: rate and stem formats to answer, the latency reported,
    and one packet port per declared data-in field holding the newest packet posted to it.
    Posts may come from any thread; the render side copies the newest packet under the lock. */
class AAXHarnessController : public AAX_IController
{
public:
    AAXHarnessController (AAX_EStemFormat input, AAX_EStemFormat output, float sampleRate)
        : mInput (input), mOutput (output), mSampleRate (sampleRate) {}

    AAX_Result GetSampleRate (float* sampleRate) const override;
    AAX_Result GetInputStemFormat (AAX_EStemFormat* format) const override;
    AAX_Result GetOutputStemFormat (AAX_EStemFormat* format) const override;
    AAX_Result SetSignalLatency (int32_t samples) override;
    /** Refuses undeclared fields and packets longer than the port; else keeps a copy. */
    AAX_Result PostPacket (AAX_CFieldIndex field, const void* data, uint32_t size) override;

    /** Declares a data-in port of packetSize bytes. */
    void declarePort (AAX_CFieldIndex field, uint32_t packetSize);
    void setSampleRate (float rate);
    /** Answer of later posts that the port accepts (to act out a failing host). */
    void setPostResult (AAX_Result result);

    int32_t latency() const;
    int latencyReports() const;
    /** Packets accepted for field so far. */
    int packetCount (AAX_CFieldIndex field) const;
    /** The newest packet of field (empty before the first). */
    std::vector<uint8_t> latestPacket (AAX_CFieldIndex field) const;
    /** Copies the newest packet of field into dest (size bytes, zero-padded); false before the
        first packet, leaving dest as it was. */
    bool copyLatestPacket (AAX_CFieldIndex field, void* dest, uint32_t size) const;

private:
    struct Port
    {
        uint32_t size = 0;
        std::vector<uint8_t> latest;
        int count = 0;
    };

    const AAX_EStemFormat mInput, mOutput;
    mutable std::mutex mLock;
    float mSampleRate;
    AAX_Result mPostResult = AAX_SUCCESS;
    int32_t mLatency = 0;
    int mLatencyReports = 0;
    std::map<AAX_CFieldIndex, Port> mPorts;
};
} // namespace KXTest
