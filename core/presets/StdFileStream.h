#pragma once

#include "core/presets/KXGenericPresetStream.h"

#include <cstdio>
#include <string>

/**
    A preset stream over a file.

    For reading, the file is opened as it is, when it is a regular file: anything else (a named
    pipe, a device, a folder) leaves the stream closed, without waiting. For writing, the bytes
    go to a new temporary file in the same folder, and close() moves it over the target in one
    rename, so readers never see a half-written preset and a shorter save never keeps the old
    file's tail. A stream that is destroyed without a successful close(), or after a failed
    write, leaves the target as it was.

    @code
    StdFileStream stream (path, StdFileStream::Mode::write);
    const bool saved = writeGenericPreset (preset, stream) && stream.close();
    @endcode
*/
class StdFileStream : public KXGenericPresetStream
{
public:
    enum class Mode
    {
        read,
        write
    };

    StdFileStream (const std::string& path, Mode mode);

    /** Closes a reading stream; abandons a writing stream that was not closed. */
    ~StdFileStream() override;

    StdFileStream (const StdFileStream&) = delete;
    StdFileStream& operator= (const StdFileStream&) = delete;

    bool isOpen() const override;
    int32_t write (uint32_t size, const void* bytes) override;
    int32_t read (uint32_t size, void* bytes) override;
    int32_t tell() override;

    /** The file's size (0xFFFFFFFF for a file too large to address). */
    uint32_t getSize() override;

    int32_t setPosition (int32_t position) override;

    /** Reading: closes the file (true). Writing: flushes the temporary file to disk and
        renames it over the target; false, with the temporary file removed and the target
        untouched, when that fails or an earlier write failed. Later calls answer false. */
    bool close();

private:
    void discardTemporaryFile();

    std::FILE* mFile = nullptr;
    std::string mPath;
    std::string mTemporaryPath;
    bool mWriting = false;
    bool mWriteFailed = false;
};
