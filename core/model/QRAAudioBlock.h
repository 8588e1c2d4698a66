#pragma once

#include <cstdint>

/**
    One block of audio handed to IQRAPlugIn::process: frameCount samples in each of
    channelCount channels. The channel pointers belong to the host and are valid for the call.
*/
struct QRAAudioBlock
{
    int32_t frameCount = 0;
    int32_t channelCount = 0;
    int32_t flags = 0;
    float** channels = nullptr;
};
