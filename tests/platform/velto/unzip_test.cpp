// Zipped camera descriptions: archives made here with zlib, stored and deflated, with the sizes in
// the local header or only in the central directory, and damaged ones.
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>

#include "platform/genicam/gcbase.h"
#include "platform/velto/gigedescription.h"

namespace {

void Little(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += char(value >> (8 * i));
}

std::string Deflated(const std::string& text) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, uLong(text.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = uInt(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// One file; with a trailing descriptor the local header leaves crc and sizes 0, as streaming
// writers do.
std::string ZipOf(const std::string& text, bool deflate, bool descriptor) {
    const std::string name = "camera.xml";
    const std::string data = deflate ? Deflated(text) : text;
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(text.data()), uInt(text.size())));
    const uint16_t method = deflate ? 8 : 0;
    std::string zip;
    Little(zip, 0x04034b50, 4);
    Little(zip, 20, 2);
    Little(zip, descriptor ? 8 : 0, 2);
    Little(zip, method, 2);
    Little(zip, 0, 4);  // time, date
    Little(zip, descriptor ? 0 : crc, 4);
    Little(zip, descriptor ? 0 : uint32_t(data.size()), 4);
    Little(zip, descriptor ? 0 : uint32_t(text.size()), 4);
    Little(zip, uint32_t(name.size()), 2);
    Little(zip, 0, 2);
    zip += name + data;
    if (descriptor) {
        Little(zip, 0x08074b50, 4);
        Little(zip, crc, 4);
        Little(zip, uint32_t(data.size()), 4);
        Little(zip, uint32_t(text.size()), 4);
    }
    const uint32_t directory = uint32_t(zip.size());
    Little(zip, 0x02014b50, 4);
    Little(zip, 20, 2);
    Little(zip, 20, 2);
    Little(zip, descriptor ? 8 : 0, 2);
    Little(zip, method, 2);
    Little(zip, 0, 4);
    Little(zip, crc, 4);
    Little(zip, uint32_t(data.size()), 4);
    Little(zip, uint32_t(text.size()), 4);
    Little(zip, uint32_t(name.size()), 2);
    Little(zip, 0, 2 + 2 + 2 + 2 + 4);  // extra, comment, disk, internal and external attributes
    Little(zip, 0, 4);                  // the local header's offset
    zip += name;
    const uint32_t directorySize = uint32_t(zip.size()) - directory;
    Little(zip, 0x06054b50, 4);
    Little(zip, 0, 4);
    Little(zip, 1, 2);
    Little(zip, 1, 2);
    Little(zip, directorySize, 4);
    Little(zip, directory, 4);
    Little(zip, 0, 2);
    return zip;
}

TEST(Unzip, StoredAndDeflatedDescriptionsComeOutWhole) {
    std::string text = "<?xml version=\"1.0\"?><RegisterDescription>";
    for (int i = 0; i < 200; ++i)
        text += "<Integer Name=\"N" + std::to_string(i) + "\"><Value>" + std::to_string(i * 7) + "</Value></Integer>";
    text += "</RegisterDescription>";
    for (bool deflate : {false, true})
        for (bool descriptor : {false, true}) {
            SCOPED_TRACE(std::string(deflate ? "deflated" : "stored") + (descriptor ? ", sizes after the data" : ""));
            EXPECT_EQ(veltoimpl::UnzipFirstFile(ZipOf(text, deflate, descriptor)), text);
        }
}

TEST(Unzip, DamagedArchivesAreRefused) {
    const std::string text(5000, 'x');
    const std::string good = ZipOf(text, true, false);
    std::string corrupted = good;
    corrupted[40] ^= 0x55;  // inside the deflated data
    std::string storedAltered = ZipOf(text, false, false);
    storedAltered[60] = 'y';  // the checksum alone tells
    std::string pointsOutside = good;
    pointsOutside[pointsOutside.size() - 6] = char(0xF0);  // the central directory's offset
    const std::string cases[] = {"", "PK", good.substr(0, good.size() / 2), corrupted, storedAltered, pointsOutside};
    for (const std::string& archive : cases)
        EXPECT_THROW(veltoimpl::UnzipFirstFile(archive), GenICam::RuntimeException) << archive.size() << " bytes";
}

}  // namespace
