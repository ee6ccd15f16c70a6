/*
 * Handles the stdio side of a model data file, leaving the byte format to parse and write in
 * derived classes. Both open methods go through openStream, which closes any previous stream
 * first, so an object holds at most one stream. read loads the whole open stream into memory and
 * hands it to parse, which builds the tree and counts the values. Write implementations send their
 * bytes out through writeBytes. Open and read problems are reported in error_ here, and format
 * problems are reported there by parse.
 */
#include "fast/files/BaseModelFileF.h"

#include <vector>

namespace ravlin {

std::FILE* BaseModelFileF::openForReading(const char* path) { return openStream(path, "rb", "cannot open"); }

std::FILE* BaseModelFileF::openForWriting(const char* path) { return openStream(path, "wb", "cannot create"); }

std::FILE* BaseModelFileF::openStream(const char* path, const char* mode, const char* failure)
{
    close();
    // A null path skips fopen and is reported as "(null)" in the message.
    stream_ = path != nullptr ? std::fopen(path, mode) : nullptr;
    if (stream_ == nullptr)
        error_ = std::string(failure) + " model file " + (path != nullptr ? path : "(null)");
    return stream_;
}

void BaseModelFileF::close()
{
    if (stream_ != nullptr)
        std::fclose(stream_);
    stream_ = nullptr;
}

unsigned BaseModelFileF::read()
{
    // Keeps an earlier message, such as that of a failed open, rather than replacing it.
    if (stream_ == nullptr)
    {
        if (error_.empty())
            error_ = "no model file open";
        return 0;
    }
    // The whole file into memory first: parse() then checks every count against the bytes present.
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    // A read shorter than the chunk ends the loop. A 70000-byte file takes one full 65536-byte
    // read and one of 4464 bytes, while a file of exactly 65536 bytes needs a third read that
    // returns 0.
    for (;;)
    {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, stream_);
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (got < sizeof chunk)
            break;
    }
    // A short read happens both at end of file and on error, and ferror tells them apart. On
    // error, parse is never called.
    if (std::ferror(stream_))
    {
        error_ = "read error on model file";
        return 0;
    }
    const std::size_t used = parse(bytes.data(), bytes.size());
    // parse has already set error_ itself.
    if (used == 0)
        return 0;
    // Success can still leave lastError() non-empty: the new tree and the value count are returned
    // along with the note about trailing bytes.
    if (used != bytes.size())
    {
        // parse() has already replaced the tree; trailing bytes are reported but harmless.
        error_ = std::to_string(bytes.size() - used) + " bytes after the last set ignored";
    }
    return static_cast<unsigned>(valuesRead_);
}

bool BaseModelFileF::writeBytes(const void* bytes, std::size_t size)
{
    if (stream_ == nullptr)
        return false;
    // The flush counts toward success, so buffered bytes that cannot be flushed also make this
    // return false.
    return std::fwrite(bytes, 1, size, stream_) == size && std::fflush(stream_) == 0;
}

} // namespace ravlin
