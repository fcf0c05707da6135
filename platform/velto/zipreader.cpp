/*
 * Unpacks the first entry of a zip archive held in memory by following it from the back: the end
 * record leads to the central directory, whose first entry gives method, checksum, sizes and the
 * local header, and that header shows where the data starts. Stored data is copied and deflated
 * data goes through zlib; both then pass the same CRC-32 check. The little-endian readers check no
 * bounds themselves, so each offset is tested against the archive's size before it is read
 * through.
 */
#include "platform/velto/zipreader.h"

#include <zlib.h>

#include <utility>

#include "platform/genicam/gcbase.h"

namespace veltoimpl {

namespace {

uint32_t Little16(const std::string& data, size_t at) {
    return uint32_t(uint8_t(data[at])) | uint32_t(uint8_t(data[at + 1])) << 8;
}

uint32_t Little32(const std::string& data, size_t at) {
    return Little16(data, at) | Little16(data, at + 2) << 16;
}

[[noreturn]] void Damaged(const char* what) {
    GENICAM_THROW(RuntimeException, "The device's zipped description is damaged: %s", what);
}

}  // namespace

std::string UnzipFirstFile(const std::string& archive) {
    // The end record lies within the last 64 KiB plus its own 22 bytes; the central directory it
    // points to has the sizes even when the local header leaves them to a trailing descriptor.
    if (archive.size() < 22)
        Damaged("too short");
    size_t end = std::string::npos;
    // The condition lowers `at` before the body sees it: for 100 bytes it begins as 79 and the
    // first place tried is 78, the last where 22 bytes fit. The record nearest the end wins.
    for (size_t at = archive.size() - 22 + 1; at-- > 0 && archive.size() - at <= 65536 + 22;)
        if (Little32(archive, at) == 0x06054b50) {
            end = at;
            break;
        }
    if (end == std::string::npos)
        Damaged("no end record");
    // Offsets are summed in 64 bits, so that no sum of a 32-bit build wraps past the bounds checks.
    const uint64_t directory = Little32(archive, end + 16);
    if (directory + 46 > archive.size() || Little32(archive, size_t(directory)) != 0x02014b50)
        Damaged("no central directory");
    const uint32_t method = Little16(archive, size_t(directory + 10));
    const uint32_t crc = Little32(archive, size_t(directory + 16));
    const uint64_t packedSize = Little32(archive, size_t(directory + 20));
    const uint64_t size = Little32(archive, size_t(directory + 24));
    const uint64_t local = Little32(archive, size_t(directory + 42));
    if (local + 30 > archive.size() || Little32(archive, size_t(local)) != 0x04034b50)
        Damaged("no local header");
    // The local header has its own name and extra lengths, which may differ from the directory's:
    // with a name of 8 bytes and no extra field the data starts at local + 38.
    const uint64_t data = local + 30 + Little16(archive, size_t(local + 26)) + Little16(archive, size_t(local + 28));
    if (data + packedSize > archive.size() || size > kMaxDescriptionBytes)
        Damaged("sizes outside the archive");

    const auto checked = [crc](std::string text) {
        if (uint32_t(crc32(0, reinterpret_cast<const Bytef*>(text.data()), uInt(text.size()))) != crc)
            Damaged("the checksum does not match");
        return text;
    };
    if (method == 0)
        return checked(archive.substr(size_t(data), size_t(packedSize)));
    if (method != 8)
        Damaged("unknown compression method");
    std::string text(size_t(size), '\0');
    z_stream stream{};
    // Negative window bits select raw deflate, since zip entries carry no zlib header or trailer.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        Damaged("zlib cannot start");
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(archive.data() + size_t(data)));
    stream.avail_in = uInt(packedSize);
    stream.next_out = reinterpret_cast<Bytef*>(text.data());
    stream.avail_out = uInt(text.size());
    const int status = inflate(&stream, Z_FINISH);
    const bool complete = status == Z_STREAM_END && stream.total_out == size;
    inflateEnd(&stream);
    if (!complete)
        Damaged("the deflated data does not inflate to its size");
    return checked(std::move(text));
}

}  // namespace veltoimpl
