#pragma once

#include <cstdint>

/**
    A block of words moved between an instance and its processing side.

    Code 0 marks a coefficient packet; any other code a request packet. The data is a zero-filled
    buffer of mByteLength bytes owned by the packet; it is null when it could not be allocated,
    and such a packet is still delivered.

    A request packet built by the processing host holds 16 bytes: a u32 request code at byte 0
    (kRequestMeterWords or kRequestCaptureData) and, at byte 8, the address of the buffer the
    instance writes its answer into (see makeRequest / getRequestCode / getRequestBuffer).
*/
class QRAPacket
{
public:
    /** Asks for the instance's meter words. */
    static constexpr uint32_t kRequestMeterWords = 0x1000000;

    /** Asks for the instance's captured audio. */
    static constexpr uint32_t kRequestCaptureData = 0x1000002;

    /** Allocates byteLength zeroed bytes (none when that fails). */
    QRAPacket (uint64_t byteLength, uint32_t code);

    /** Frees the data. */
    ~QRAPacket();

    QRAPacket (const QRAPacket&) = delete;
    QRAPacket& operator= (const QRAPacket&) = delete;

    /** Frees the data now; the packet then holds none. */
    void release();

    /** mByteLength / 4 (whole words only). */
    uint64_t getWordCount() const { return mByteLength / 4; }

    /** Fills a packet of at least 16 bytes as a request: code at byte 0, buffer address at
        byte 8. Nothing when the packet has less data. */
    void makeRequest (uint32_t requestCode, void* answerBuffer);

    /** The request code at byte 0; 0 when the packet holds fewer than 4 bytes. */
    uint32_t getRequestCode() const;

    /** The answer buffer's address at byte 8; null when the packet holds fewer than 16 bytes. */
    void* getRequestBuffer() const;

    uint32_t mCode;
    uint64_t mByteLength;
    uint8_t* mData;
};
