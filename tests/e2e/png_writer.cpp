/*
 * Turns an RgbImage into PNG bytes and saves them. encode_png checks the image, puts a filter byte
 * in front of every row, compresses the rows into one zlib stream and wraps it with put_chunk
 * between the header and end chunks. write_png runs that encoder first and touches the disk only
 * once the bytes exist, so an image that is refused leaves a file already at the path as it was.
 * Failures come back as Result values.
 */
#include "png_writer.hpp"

#include <zlib.h>

#include <array>
#include <fstream>
#include <string>
#include <string_view>

namespace orlith::e2e {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t kBitDepth = 8;
constexpr std::uint8_t kColourTypeRgb = 2;
constexpr std::uint8_t kFilterNone = 0;

// PNG stores integers most significant byte first: 800 (0x320) is written as 00 00 03 20.
void put_be32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The CRC covers the chunk type and body, not the length in front of them.
void put_chunk(std::vector<std::uint8_t>& out, std::string_view type, const std::vector<std::uint8_t>& body) {
  put_be32(out, static_cast<std::uint32_t>(body.size()));
  // Remembered as an offset because the inserts below may reallocate the vector.
  const std::size_t type_at = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), body.begin(), body.end());
  const auto crc = crc32(crc32(0L, Z_NULL, 0), out.data() + type_at, static_cast<uInt>(out.size() - type_at));
  put_be32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

Result<std::vector<std::uint8_t>> encode_png(const RgbImage& image) {
  if (image.width == 0 || image.height == 0) return fail("cannot write an empty image");
  const std::size_t row_bytes = std::size_t{image.width} * 3;
  // This check also keeps the row pointers below inside the buffer.
  if (image.rgb.size() != row_bytes * image.height) return fail("image data does not match its size");

  // Every scanline starts with its filter type; unfiltered rows compress well enough for flat UI.
  std::vector<std::uint8_t> raw;
  raw.reserve((row_bytes + 1) * image.height);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    raw.push_back(kFilterNone);
    const auto* row = image.rgb.data() + row_bytes * y;
    raw.insert(raw.end(), row, row + row_bytes);
  }
  // Starts as the worst-case size; compress2 replaces it with the size actually used, to which the
  // buffer is then cut.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), Z_DEFAULT_COMPRESSION) !=
      Z_OK) {
    return fail("zlib could not compress the image");
  }
  packed.resize(packed_size);

  std::vector<std::uint8_t> header;
  put_be32(header, image.width);
  put_be32(header, image.height);
  header.insert(header.end(), {kBitDepth, kColourTypeRgb, 0 /* deflate */, kFilterNone, 0 /* not interlaced */});

  std::vector<std::uint8_t> file(kSignature.begin(), kSignature.end());
  put_chunk(file, "IHDR", header);
  put_chunk(file, "IDAT", packed);
  put_chunk(file, "IEND", {});
  return file;
}

Result<void> write_png(const std::filesystem::path& path, const RgbImage& image) {
  auto bytes = encode_png(image);
  if (!bytes) return std::unexpected(bytes.error());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return fail("cannot create " + path.string());
  file.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
  // Closing flushes the stream, so a write that fails only then still sets the state tested next.
  file.close();
  if (!file) return fail("cannot write " + path.string());
  return {};
}

}  // namespace orlith::e2e
