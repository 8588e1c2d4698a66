/*
 * Plays the host's side of an effect's controller: it answers rate and stem format queries and
 * keeps the latency and packets the effect sends. A field must go through declarePort before
 * PostPacket accepts data for it; the packet readers then see the newest packet. One mutex guards
 * the rate, latency, post result and ports, while the stem formats are const and read without it.
 */
#include "tests/platform/aax/harness/AAXHarnessController.h"

#include <algorithm>
#include <cstring>

namespace KXTest
{
AAX_Result AAXHarnessController::GetSampleRate (float* sampleRate) const
{
    if (sampleRate == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    const std::lock_guard<std::mutex> lock (mLock);
    *sampleRate = mSampleRate;
    return AAX_SUCCESS;
}

AAX_Result AAXHarnessController::GetInputStemFormat (AAX_EStemFormat* format) const
{
    if (format == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *format = mInput;
    return AAX_SUCCESS;
}

AAX_Result AAXHarnessController::GetOutputStemFormat (AAX_EStemFormat* format) const
{
    if (format == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *format = mOutput;
    return AAX_SUCCESS;
}

AAX_Result AAXHarnessController::SetSignalLatency (int32_t samples)
{
    const std::lock_guard<std::mutex> lock (mLock);
    mLatency = samples;
    ++mLatencyReports;
    return AAX_SUCCESS;
}

AAX_Result AAXHarnessController::PostPacket (AAX_CFieldIndex field, const void* data, uint32_t size)
{
    const std::lock_guard<std::mutex> lock (mLock);
    const auto port = mPorts.find (field);
    // With a port of 8 bytes, sizes 1 to 8 pass, while 0 and 9 are refused, as is null data.
    if (port == mPorts.end() || data == nullptr || size == 0 || size > port->second.size)
        return AAX_ERROR_INVALID_ARGUMENT;
    // Checked after the arguments, so a bad packet still gets the argument error. A post failed
    // here changes neither the newest packet nor the count.
    if (mPostResult != AAX_SUCCESS)
        return mPostResult;

    const auto* bytes = static_cast<const uint8_t*> (data);
    port->second.latest.assign (bytes, bytes + size);
    ++port->second.count;
    return AAX_SUCCESS;
}

void AAXHarnessController::declarePort (AAX_CFieldIndex field, uint32_t packetSize)
{
    const std::lock_guard<std::mutex> lock (mLock);
    // Creates the port on first use; declaring it again changes the size but keeps its packet and
    // count.
    mPorts[field].size = packetSize;
}

void AAXHarnessController::setSampleRate (float rate)
{
    const std::lock_guard<std::mutex> lock (mLock);
    mSampleRate = rate;
}

void AAXHarnessController::setPostResult (AAX_Result result)
{
    const std::lock_guard<std::mutex> lock (mLock);
    mPostResult = result;
}

int32_t AAXHarnessController::latency() const
{
    const std::lock_guard<std::mutex> lock (mLock);
    return mLatency;
}

int AAXHarnessController::latencyReports() const
{
    const std::lock_guard<std::mutex> lock (mLock);
    return mLatencyReports;
}

int AAXHarnessController::packetCount (AAX_CFieldIndex field) const
{
    const std::lock_guard<std::mutex> lock (mLock);
    const auto port = mPorts.find (field);
    return port == mPorts.end() ? 0 : port->second.count;
}

std::vector<uint8_t> AAXHarnessController::latestPacket (AAX_CFieldIndex field) const
{
    const std::lock_guard<std::mutex> lock (mLock);
    const auto port = mPorts.find (field);
    return port == mPorts.end() ? std::vector<uint8_t>() : port->second.latest;
}

bool AAXHarnessController::copyLatestPacket (AAX_CFieldIndex field, void* dest, uint32_t size) const
{
    const std::lock_guard<std::mutex> lock (mLock);
    const auto port = mPorts.find (field);
    if (port == mPorts.end() || port->second.latest.empty() || dest == nullptr)
        return false;
    // A 5-byte packet copied into 8 bytes gives n = 5 and 3 zero bytes; copied into 4 bytes it is
    // cut to 4 with no padding.
    const size_t n = std::min<size_t> (size, port->second.latest.size());
    std::memcpy (dest, port->second.latest.data(), n);
    std::memset (static_cast<uint8_t*> (dest) + n, 0, size - n);
    return true;
}
} // namespace KXTest
