/*
 * Turns the bytes of a PNG file into a plain RGBA buffer, accepting only 8-bit, non-interlaced
 * RGBA. The input passes through fixed stages: it is cut into checked chunks, the header is read,
 * the image data is gathered, inflated to an exact size and finally unfiltered. Each stage relies
 * on what the one before has proved and leaves out those checks, so the order cannot change. Until
 * inflation nothing is copied: chunks and data parts are views into the caller's bytes, which must
 * stay alive throughout. The first failure ends the decoding with a message.
 */
#include "png_decode.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace orlith {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Also the distance the row filters look back to find the same channel of the pixel to the left.
constexpr std::size_t kBytesPerPixel = 4;
// The chunk-length field is 31 bits wide by definition; a larger value is a corrupt file.
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFFu;

// Reads four bytes, highest first: 00 00 01 00 gives 256. The caller must have checked that four
// are there. Widening before the shift keeps a top byte of 0x80 or more out of a signed int's sign
// bit.
std::uint32_t read_be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

// Both members point into the file's bytes and own nothing.
struct Chunk {
  std::string_view type;
  std::span<const std::uint8_t> data;
};

struct Header {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The case of the first letter marks a chunk as critical. Indexing needs a non-empty type, and
// split_chunks lets through four letters exactly.
bool is_critical(std::string_view type) { return type[0] >= 'A' && type[0] <= 'Z'; }

// Splits the file into chunks, checking lengths and CRCs before anything reads a chunk's body.
Result<std::vector<Chunk>> split_chunks(std::span<const std::uint8_t> file) {
  if (file.size() < kSignature.size() ||
      !std::equal(kSignature.begin(), kSignature.end(), file.begin())) {
    return fail("not a PNG file (bad signature)");
  }
  std::vector<Chunk> chunks;
  std::size_t pos = kSignature.size();
  while (pos < file.size()) {
    // Length, type and CRC take 4 bytes each, so even an empty chunk needs 12. This also keeps the
    // subtraction of 12 further down from wrapping.
    if (file.size() - pos < 12) return fail("truncated PNG: incomplete chunk header");
    const std::uint32_t length = read_be32(file.data() + pos);
    if (length > kMaxChunkLength) return fail("corrupt PNG: chunk length out of range");
    const auto* type_bytes = file.data() + pos + 4;
    for (std::size_t i = 0; i < 4; ++i) {
      const auto c = type_bytes[i];
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
        return fail("corrupt PNG: chunk type is not four letters");
      }
    }
    const std::string_view type(reinterpret_cast<const char*>(type_bytes), 4);
    // Comparing what is left, instead of adding length to pos, cannot overflow. With 100 bytes
    // left, a length of 88 fits and 89 does not.
    if (file.size() - pos - 12 < length) {
      return fail("truncated PNG: chunk " + std::string(type) + " runs past the end of the file");
    }
    const auto* body = file.data() + pos + 8;
    // The CRC covers the type and the data but not the length field, hence the start at the type
    // and the 4 extra bytes.
    const auto crc = static_cast<std::uint32_t>(crc32(0L, type_bytes, length + 4));
    if (crc != read_be32(body + length)) return fail("bad CRC in chunk " + std::string(type));
    chunks.push_back(Chunk{type, {body, length}});
    pos += std::size_t{length} + 12;
    if (type == "IEND") break;
  }
  // The list is empty when the file ends right after the signature. Past this line there is at
  // least one chunk and the last is IEND, which decode_png and collect_image_data count on.
  if (chunks.empty() || chunks.back().type != "IEND") return fail("truncated PNG: no IEND chunk");
  if (pos != file.size()) return fail("corrupt PNG: bytes after the IEND chunk");
  return chunks;
}

Result<Header> parse_header(const Chunk& chunk) {
  if (chunk.type != "IHDR") return fail("corrupt PNG: the first chunk is not IHDR");
  // Must come before the fields are read, as the code below indexes up to d[12].
  if (chunk.data.size() != 13) return fail("corrupt PNG: IHDR is not 13 bytes long");
  const auto* d = chunk.data.data();
  Header header{read_be32(d), read_be32(d + 4)};
  if (header.width == 0 || header.height == 0) return fail("corrupt PNG: zero width or height");
  // This limit bounds the buffers that later stages allocate from the header alone.
  if (header.width > kPngMaxEdge || header.height > kPngMaxEdge) {
    return fail("unsupported PNG: larger than " + std::to_string(kPngMaxEdge) + " pixels a side");
  }
  if (d[8] != 8) {
    return fail("unsupported PNG: bit depth " + std::to_string(d[8]) + " (only 8 is accepted)");
  }
  if (d[9] != 6) {
    return fail("unsupported PNG: colour type " + std::to_string(d[9]) +
                " (only RGBA, colour type 6, is accepted)");
  }
  if (d[10] != 0) return fail("corrupt PNG: unknown compression method");
  if (d[11] != 0) return fail("corrupt PNG: unknown filter method");
  if (d[12] != 0) return fail("unsupported PNG: interlaced images are not accepted");
  return header;
}

// Gathers the image data and checks the chunk order: IHDR first, the IDAT chunks in one
// unbroken run, IEND last. Unknown critical chunks are refused because they could change how
// the pixels are meant to be read; ancillary ones (colour profiles, text) are skipped.
Result<std::vector<std::span<const std::uint8_t>>> collect_image_data(
    const std::vector<Chunk>& chunks) {
  std::vector<std::span<const std::uint8_t>> parts;
  bool idat_run_over = false;
  // The first chunk was checked by parse_header and the last is IEND, so both are left out.
  // Writing i + 1 < size avoids a subtraction that could wrap.
  for (std::size_t i = 1; i + 1 < chunks.size(); ++i) {
    const auto type = chunks[i].type;
    if (type == "IDAT") {
      if (idat_run_over) return fail("corrupt PNG: IDAT chunks are not consecutive");
      parts.push_back(chunks[i].data);
      continue;
    }
    // The sequence IDAT, tEXt, IDAT sets the flag at tEXt and is refused at the second IDAT.
    // Chunks before the first IDAT leave it unset.
    if (!parts.empty()) idat_run_over = true;
    if (type == "IHDR") return fail("corrupt PNG: more than one IHDR chunk");
    if (type == "PLTE") {
      // A suggested palette is allowed for truecolour images and has no effect on the pixels.
      if (!parts.empty()) return fail("corrupt PNG: PLTE after the image data");
      continue;
    }
    if (is_critical(type)) {
      return fail("unsupported PNG: unknown critical chunk " + std::string(type));
    }
  }
  if (chunks.back().data.size() != 0) return fail("corrupt PNG: IEND is not empty");
  if (parts.empty()) return fail("corrupt PNG: no IDAT chunk");
  return parts;
}

// Inflates into a buffer of exactly the size the header implies, so a hostile stream can never
// make the decoder grow memory past that, and a stream of the wrong length is an error.
Result<std::vector<std::uint8_t>> inflate_exact(
    const std::vector<std::span<const std::uint8_t>>& parts, std::size_t expected) {
  std::vector<std::uint8_t> out(expected);
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return fail("zlib could not be initialised");
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());

  bool ended = false;
  std::string error;
  for (const auto& part : parts) {
    // The zlib field is not const by default, but inflate only reads its input.
    stream.next_in = const_cast<Bytef*>(part.data());
    stream.avail_in = static_cast<uInt>(part.size());
    // The stream state carries over from part to part, because the compressed data may be cut at
    // any byte. Empty parts skip this loop.
    while (stream.avail_in > 0 && error.empty()) {
      if (ended) {
        error = "corrupt PNG: data after the end of the compressed image";
        break;
      }
      const int status = inflate(&stream, Z_NO_FLUSH);
      if (status == Z_STREAM_END) {
        ended = true;
      } else if (status == Z_BUF_ERROR && stream.avail_out == 0) {
        // Z_BUF_ERROR means inflate could make no progress; with input remaining and the output
        // full, the stream holds more than expected.
        error = "corrupt PNG: more image data than the header's size allows";
      } else if (status != Z_OK) {
        error = std::string("corrupt PNG: bad compressed data (") +
                (stream.msg != nullptr ? stream.msg : "zlib error") + ")";
      }
    }
    if (!error.empty()) break;
  }
  const auto produced = stream.total_out;
  // Errors are kept in a string instead of returned from the loop, so every outcome passes here
  // and the zlib state is released once.
  inflateEnd(&stream);
  if (!error.empty()) return fail(error);
  if (!ended) return fail("truncated PNG: the compressed image data is incomplete");
  // The output space was capped at expected, so a difference can only mean too little. Success
  // therefore promises the exact length that unfilter indexes without checks.
  if (produced != expected) {
    return fail("corrupt PNG: less image data than the header's size needs");
  }
  return out;
}

// Picks whichever of left, above and upper left is closest to a + b - c, with ties going to a,
// then b. For 100, 120 and 110 the estimate is 110, so c wins at distance 0. The sum ranges from
// -255 to 510 and needs int.
std::uint8_t paeth(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  const int p = int{a} + int{b} - int{c};
  const int pa = std::abs(p - int{a});
  const int pb = std::abs(p - int{b});
  const int pc = std::abs(p - int{c});
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Undoes the per-row filters: each inflated row is a filter byte followed by the row's bytes,
// predicted from the pixel to the left, the one above, or both.
Result<std::vector<std::uint8_t>> unfilter(const Header& header,
                                           const std::vector<std::uint8_t>& raw) {
  // The stride leaves out the filter byte. At width 2 it is 8, so row 1 has its filter byte at
  // raw[9] and its data from raw[10], while its pixels go to rgba[8].
  const std::size_t stride = std::size_t{header.width} * kBytesPerPixel;
  std::vector<std::uint8_t> rgba(stride * header.height);
  for (std::size_t y = 0; y < header.height; ++y) {
    const std::uint8_t filter = raw[y * (stride + 1)];
    const std::uint8_t* in = raw.data() + y * (stride + 1) + 1;
    std::uint8_t* row = rgba.data() + y * stride;
    const std::uint8_t* prev = y > 0 ? row - stride : nullptr;
    for (std::size_t i = 0; i < stride; ++i) {
      // Neighbours are taken from the restored output, not the filtered input, so rows must run
      // downwards and bytes from left to right. Those outside the image count as 0.
      const std::uint8_t a = i >= kBytesPerPixel ? row[i - kBytesPerPixel] : 0;
      const std::uint8_t b = prev != nullptr ? prev[i] : 0;
      const std::uint8_t c = prev != nullptr && i >= kBytesPerPixel ? prev[i - kBytesPerPixel] : 0;
      std::uint8_t predicted = 0;
      switch (filter) {
        case 0: predicted = 0; break;
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        // Added as unsigned so the sum is not cut to 8 bits: 200 and 100 average to 150.
        case 3: predicted = static_cast<std::uint8_t>((unsigned{a} + unsigned{b}) / 2); break;
        case 4: predicted = paeth(a, b, c); break;
        default:
          return fail("corrupt PNG: unknown filter type " + std::to_string(filter) + " on row " +
                      std::to_string(y));
      }
      // The addition wraps modulo 256 by design, so 250 + 10 gives 4.
      row[i] = static_cast<std::uint8_t>(in[i] + predicted);
    }
  }
  return rgba;
}

}  // namespace

Result<PngImage> decode_png(std::span<const std::uint8_t> file) {
  auto chunks = split_chunks(file);
  if (!chunks) return std::unexpected(chunks.error());
  auto header = parse_header(chunks->front());
  if (!header) return std::unexpected(header.error());
  auto parts = collect_image_data(*chunks);
  if (!parts) return std::unexpected(parts.error());
  // One filter byte is added per row: 32 by 32 pixels need (128 + 1) * 32 = 4128 bytes. Widening
  // comes first so the product is not computed in 32 bits.
  const std::size_t raw_size =
      (std::size_t{header->width} * kBytesPerPixel + 1) * std::size_t{header->height};
  auto raw = inflate_exact(*parts, raw_size);
  if (!raw) return std::unexpected(raw.error());
  auto rgba = unfilter(*header, *raw);
  if (!rgba) return std::unexpected(rgba.error());
  return PngImage{header->width, header->height, std::move(*rgba)};
}

Result<PngImage> load_png(const std::filesystem::path& path) {
  // Binary mode stops Windows from translating line endings, which would damage the signature and
  // the data.
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot open " + path.string());
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  if (in.bad()) return fail("cannot read " + path.string());
  auto image = decode_png(bytes);
  // decode_png knows nothing of files, so the path is put in front of its message here.
  if (!image) return fail(path.string() + ": " + image.error().message);
  return image;
}

}  // namespace orlith
