/*
 * Checks that the embedded window icon, the loose PNG files and the .ico file hold the same
 * pictures, and that the PNG decoder behind these comparisons is right. The icon tests read
 * resource files from the source tree, decode them and compare pixels or raw bytes with the
 * embedded image. The decoder tests build their own files: pixels go through filter_rows, deflate
 * and encode, and decode_png must give the same pixels back. The refusal cases start from one
 * valid image, damage it at a chosen stage and look for a specific part of the error text.
 */
#include "identity/default_window_icon.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "png_decode.hpp"

namespace orlith {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An absolute root taken from the build's macro, so the tests find the icons whatever directory
// they are run from.
const std::string kIconDir = std::string(ORLITH_SOURCE_DIR) + "/resources/icons/";

// Binary mode keeps bytes that look like line ends unchanged. A file that cannot be opened gives
// an empty vector rather than an error, so callers notice it through a size check or a comparison.
Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Rgb {
  int r, g, b;
  // Integer weights that add up to 1000, so white gives 255000. The result is fit for comparing
  // two colours but is not a 0 to 255 brightness.
  int luma() const { return 299 * r + 587 * g + 114 * b; }
};

Rgb pixel(const WindowIcon& icon, std::uint32_t x, std::uint32_t y) {
  // Rows are stored top to bottom with four bytes a pixel: (8, 24) in a 32-pixel-wide icon starts
  // at (24 * 32 + 8) * 4 = 3104. There is no range check, so x and y must lie inside the icon. The
  // alpha byte is left out of the result.
  const auto* p = icon.rgba.data() + (std::size_t{y} * icon.width + x) * 4;
  return {p[0], p[1], p[2]};
}

bool all_opaque(std::span<const std::uint8_t> rgba) {
  // Starts at the first pixel's alpha byte and steps from alpha to alpha. An empty span counts as
  // opaque, so the size has to be checked separately.
  for (std::size_t i = 3; i < rgba.size(); i += 4) {
    if (rgba[i] != 0xFF) return false;
  }
  return true;
}

TEST(DefaultWindowIcon, IsTheDecoded32pxImageOfTheIconSet) {
  const auto& icon = default_window_icon();
  ASSERT_EQ(icon.width, 32u);
  ASSERT_EQ(icon.height, 32u);
  // 32 * 32 pixels of four bytes each.
  ASSERT_EQ(icon.rgba.size(), 4096u);
  // Handed out by reference to the embedded bytes, never rebuilt per call.
  EXPECT_EQ(&default_window_icon(), &icon);
  EXPECT_EQ(default_window_icon().rgba.data(), icon.rgba.data());

  // The file is decoded while the test runs, so changing the PNG without changing the embedded
  // bytes, or the reverse, makes the comparison below fail.
  const auto decoded = load_png(kIconDir + "32x32.png");
  ASSERT_TRUE(decoded) << decoded.error().message;
  EXPECT_EQ(decoded->width, 32u);
  EXPECT_EQ(decoded->height, 32u);
  EXPECT_TRUE(std::ranges::equal(decoded->rgba, icon.rgba));
  EXPECT_TRUE(all_opaque(icon.rgba));
}

TEST(DefaultWindowIcon, ShowsFourBlueTilesDarkToLightOnANearWhiteField) {
  const auto& icon = default_window_icon();
  // Quadrant centres fall inside the tiles whatever the exact margins are.
  const Rgb top_left = pixel(icon, 8, 8);
  const Rgb top_right = pixel(icon, 24, 8);
  const Rgb bottom_left = pixel(icon, 8, 24);
  const Rgb bottom_right = pixel(icon, 24, 24);
  for (const Rgb& tile : {top_left, top_right, bottom_left, bottom_right}) {
    // The margin of 60 over red asks for a clear blue, where a bluish grey would pass a plain
    // comparison.
    EXPECT_GT(tile.b, tile.r + 60) << tile.r << "," << tile.g << "," << tile.b;
    EXPECT_GT(tile.b, tile.g) << tile.r << "," << tile.g << "," << tile.b;
  }
  // The two middle tiles are each placed between the darkest and the lightest, but not ordered
  // against each other.
  for (const Rgb& middle : {top_right, bottom_left}) {
    EXPECT_LT(top_left.luma(), middle.luma());
    EXPECT_LT(middle.luma(), bottom_right.luma());
  }

  struct Probe {
    const char* what;
    std::uint32_t x, y;
    int min_channel;  // near-white field vs. light-blue link
  };
  const Probe probes[] = {
      {"top-left corner", 0, 0, 0xE6},    {"bottom-right corner", 31, 31, 0xE6},
      {"centre of the field", 16, 16, 0xE6}, {"link between the top tiles", 16, 8, 0x90},
      {"link between the left tiles", 8, 16, 0x90},
  };
  for (const auto& probe : probes) {
    const Rgb p = pixel(icon, probe.x, probe.y);
    // Testing the smallest channel puts a floor under all three at once: 0xE6 demands at least 230
    // everywhere, which only a near-white colour meets.
    EXPECT_GE(std::min({p.r, p.g, p.b}), probe.min_channel) << probe.what;
    EXPECT_GE(p.b, p.r) << probe.what;
  }
  // A link is visibly blue, not a gap in the field.
  const Rgb link = pixel(icon, 16, 8);
  // The field's red is at least 230 at the probed points, while a link's must stay below 208, so a
  // break in the link that shows the field fails here.
  EXPECT_LT(link.r, 0xD0);
}

// The low byte comes first, so 34 12 (hex) reads as 0x1234. Neither reader checks bounds; the
// caller must know that the bytes exist.
std::uint16_t le16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
std::uint32_t le32(const Bytes& b, std::size_t at) {
  // Both halves are widened before the shift, so a high half of 0x8000 or more does not run into
  // the sign bit of an int.
  return std::uint32_t{le16(b, at)} | std::uint32_t{le16(b, at + 2)} << 16;
}

TEST(IconSet, IcoHoldsTheSixPngImagesInOrder) {
  const Bytes ico = read_file(kIconDir + "icon.ico");
  // The six-byte header and six entries of 16 bytes take 102 bytes. This must stop the test on
  // failure, since the directory reads below index without checks.
  ASSERT_GE(ico.size(), 6u + 6u * 16u);
  EXPECT_EQ(le16(ico, 0), 0);  // reserved
  EXPECT_EQ(le16(ico, 2), 1);  // icon, not cursor
  ASSERT_EQ(le16(ico, 4), 6);

  // The order is part of the check: the 32-pixel image comes first, ahead of the smaller ones.
  const std::array<std::uint32_t, 6> edges = {32, 16, 24, 48, 64, 256};
  for (std::size_t i = 0; i < edges.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i + 1) + ", " + std::to_string(edges[i]) + " px");
    // Entries follow the header directly: the first is at byte 6, the sixth at 6 + 16 * 5 = 86.
    const std::size_t entry = 6 + 16 * i;
    // The directory has one byte for an edge, which cannot hold 256; the ICO format writes that
    // size as 0.
    const std::uint8_t stored_edge = edges[i] == 256 ? 0 : static_cast<std::uint8_t>(edges[i]);
    EXPECT_EQ(ico[entry], stored_edge);
    EXPECT_EQ(ico[entry + 1], stored_edge);
    EXPECT_EQ(ico[entry + 2], 0);  // no palette
    EXPECT_EQ(le16(ico, entry + 4), 1);   // planes
    EXPECT_EQ(le16(ico, entry + 6), 32);  // bits per pixel
    const std::uint32_t size = le32(ico, entry + 8);
    const std::uint32_t offset = le32(ico, entry + 12);
    // The sum is made in size_t so that, where that is wider than 32 bits, a large offset plus
    // size cannot wrap round and pass. The iterators below are valid only once this holds.
    ASSERT_LE(std::size_t{offset} + size, ico.size());

    const Bytes png(ico.begin() + offset, ico.begin() + offset + size);
    const auto image = decode_png(png);
    ASSERT_TRUE(image) << image.error().message;
    EXPECT_EQ(image->width, edges[i]);
    EXPECT_EQ(image->height, edges[i]);
    EXPECT_TRUE(all_opaque(image->rgba));
    // The .ico and the loose PNGs come from one run of the generator.
    const auto name = std::to_string(edges[i]) + "x" + std::to_string(edges[i]) + ".png";
    // Compares the compressed files byte for byte, which is stricter than equal pixels: the same
    // picture encoded differently fails.
    EXPECT_EQ(png, read_file(kIconDir + name)) << name;
    if (edges[i] == 32) {
      EXPECT_TRUE(std::ranges::equal(image->rgba, default_window_icon().rgba));
    }
  }
}

// A minimal PNG writer for the decoder's cases, with every header field under the test's control.
struct PngSpec {
  // The defaults describe a 3 by 3 image of 8-bit RGBA. Width and height go into the header only,
  // so scanlines must be sized to match: 3 * (1 + 3 * 4) = 39 bytes. The refusal cases break that
  // match on purpose.
  std::uint32_t width = 3;
  std::uint32_t height = 3;
  std::uint8_t bit_depth = 8;
  std::uint8_t colour_type = 6;
  std::uint8_t interlace = 0;
  Bytes scanlines;  // filter byte + row, per row; compressed into one IDAT
};

void put_be32(Bytes& out, std::uint32_t v) {
  // The highest byte goes out first, so 13 becomes 00 00 00 0D. The shift has to be signed, as the
  // loop ends when it reaches -8.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The length counts the data alone, while the CRC covers type and data together. A chunk therefore
// takes 12 bytes besides its data, which is the full size of an empty IEND.
void put_chunk(Bytes& out, const char* type, const Bytes& data) {
  put_be32(out, static_cast<std::uint32_t>(data.size()));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  put_be32(out, static_cast<std::uint32_t>(crc32(0L, body.data(), static_cast<uInt>(body.size()))));
}

Bytes deflate(const Bytes& data) {
  // compressBound gives the worst-case size; compress2 then replaces it with the size really used,
  // and the buffer is trimmed to that.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 9);
  out.resize(size);
  return out;
}

// Takes the IDAT body as it is, so a case can pass a damaged stream and still get a correct chunk
// CRC around it. The two fixed zeros in the header are the compression and filter methods.
Bytes encode(const PngSpec& spec, const Bytes& idat) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  put_be32(header, spec.width);
  put_be32(header, spec.height);
  for (std::uint8_t v : {spec.bit_depth, spec.colour_type, std::uint8_t{0}, std::uint8_t{0},
                         spec.interlace}) {
    header.push_back(v);
  }
  put_chunk(out, "IHDR", header);
  put_chunk(out, "IDAT", idat);
  put_chunk(out, "IEND", {});
  return out;
}
Bytes encode(const PngSpec& spec) { return encode(spec, deflate(spec.scanlines)); }

// Inserts extra chunks (type, then body) just before IEND.
Bytes with_chunks_before_end(Bytes png,
                             std::initializer_list<std::pair<const char*, Bytes>> extra) {
  // An IEND without data is exactly 12 bytes, so the input must end with one. The tail is copied
  // before the resize discards it.
  const Bytes end(png.end() - 12, png.end());
  png.resize(png.size() - 12);
  for (const auto& [type, data] : extra) put_chunk(png, type, data);
  png.insert(png.end(), end.begin(), end.end());
  return png;
}

// Irregular pixels, so that every predictor (left, up, average, Paeth's three choices) is
// exercised with distinct neighbours and sums past 255.
Bytes test_pixels(std::uint32_t width, std::uint32_t height) {
  Bytes rgba(std::size_t{width} * height * 4);
  // Gives 0, 97, 194, 40 and so on; the values stay below 251 and repeat only after 251 bytes,
  // which does not line up with pixels or rows.
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 97 % 251);
  // Pixel (1, 1) sees left 150, up 0, up-left 100: Paeth's up and up-left guesses tie, and the
  // rule picks up. Random pixels almost never hit that tie.
  const std::size_t stride = std::size_t{width} * 4;
  // Overwrites three pixels, so the image must be at least two pixels wide and two high.
  for (std::size_t ch = 0; ch < 4; ++ch) {
    rgba[ch] = 100;
    rgba[4 + ch] = 0;
    rgba[stride + ch] = 150;
  }
  return rgba;
}

// Applies PNG filter `kind` to every row (or kind = row % 5 when `kind` is 5).
Bytes filter_rows(const Bytes& rgba, std::uint32_t width, std::uint32_t height, int kind) {
  const std::size_t stride = std::size_t{width} * 4;
  Bytes out;
  for (std::size_t y = 0; y < height; ++y) {
    const int filter = kind == 5 ? static_cast<int>(y % 5) : kind;
    out.push_back(static_cast<std::uint8_t>(filter));
    for (std::size_t i = 0; i < stride; ++i) {
      // Predictions use the unfiltered pixels, because a decoder has already restored those
      // neighbours when it reaches this byte. Neighbours outside the image count as zero.
      const int a = i >= 4 ? rgba[y * stride + i - 4] : 0;
      const int b = y > 0 ? rgba[(y - 1) * stride + i] : 0;
      const int c = y > 0 && i >= 4 ? rgba[(y - 1) * stride + i - 4] : 0;
      const int p = a + b - c;
      const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
      // The order of the comparisons is the tie rule. For pixel (1, 1) of test_pixels, p = 150 + 0
      // - 100 = 50, so pa = 100 and pb = pc = 50, and b is chosen; picking c would predict 100
      // instead of 0.
      const int paeth = pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
      const int predicted[] = {0, a, b, (a + b) / 2, paeth};
      // The difference is kept modulo 256. Pixel (1, 0) with the left filter is 0 - 100 = -100,
      // stored as 156; the decoder adds 100, gets 256 and keeps 0.
      out.push_back(static_cast<std::uint8_t>(rgba[y * stride + i] - predicted[filter]));
    }
  }
  return out;
}

TEST(PngDecode, UndoesEachFilterType) {
  const std::uint32_t width = 5;
  // Six rows let the mixed run use all five filters and then return to filter 0.
  const std::uint32_t height = 6;
  const Bytes pixels = test_pixels(width, height);
  for (int kind : {0, 1, 2, 3, 4, 5}) {
    SCOPED_TRACE(kind == 5 ? std::string("mixed filters") : "filter " + std::to_string(kind));
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.scanlines = filter_rows(pixels, width, height, kind);
    const auto image = decode_png(encode(spec));
    ASSERT_TRUE(image) << image.error().message;
    EXPECT_EQ(image->width, width);
    EXPECT_EQ(image->height, height);
    EXPECT_EQ(image->rgba, pixels);
  }
}

PngSpec valid_spec() {
  PngSpec spec;
  // With three rows the mixed setting uses filters 0, 1 and 2.
  spec.scanlines = filter_rows(test_pixels(spec.width, spec.height), spec.width, spec.height, 5);
  return spec;
}

TEST(PngDecode, RefusesMalformedOrUnsupportedFiles) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; each builds its file
    // when the loop calls it.
    Bytes (*make)();
    const char* message_part;
  };
  const Case cases[] = {
      {"empty file", [] { return Bytes{}; }, "bad signature"},
      {"bad signature",
       [] {
         Bytes b = encode(valid_spec());
         b[1] = 'Q';
         return b;
       },
       "bad signature"},
      {"corrupted header byte",
       [] {
         Bytes b = encode(valid_spec());
         b[8 + 8 + 3] ^= 0x01;  // low byte of the width, inside IHDR
         return b;
       },
       "bad CRC in chunk IHDR"},
      {"file cut inside IDAT",
       [] {
         Bytes b = encode(valid_spec());
         // Removes the 12 bytes of IEND and 8 more, the IDAT's CRC and its last four data bytes,
         // so the stated length reaches beyond the file.
         b.resize(b.size() - 20);
         return b;
       },
       "runs past the end"},
      {"file cut before IEND",
       [] {
         Bytes b = encode(valid_spec());
         // The cut falls on a chunk boundary: what is left is well formed and lacks only its end
         // marker.
         b.resize(b.size() - 12);
         return b;
       },
       "no IEND"},
      {"bytes after IEND",
       [] {
         Bytes b = encode(valid_spec());
         b.push_back(0);
         return b;
       },
       "after the IEND"},
      {"IDAT chunks split by another chunk",
       [] {
         return with_chunks_before_end(encode(valid_spec()),
                                       {{"tEXt", {'a', 0, 'b'}}, {"IDAT", {}}});
       },
       "not consecutive"},
      {"unknown critical chunk",
       [] { return with_chunks_before_end(encode(valid_spec()), {{"ZZZZ", {}}}); },
       "unknown critical chunk ZZZZ"},
      {"compressed stream cut short",
       [] {
         const PngSpec spec = valid_spec();
         Bytes idat = deflate(spec.scanlines);
         // Cuts the four-byte checksum at the end of the zlib stream and two bytes before it. The
         // chunk CRC is computed afterwards, so the fault lies in the stream alone.
         idat.resize(idat.size() - 6);
         return encode(spec, idat);
       },
       "incomplete"},
      {"one row missing",
       [] {
         PngSpec spec = valid_spec();
         // A row is 1 + 3 * 4 = 13 bytes, so 26 of 39 remain while the header still promises three
         // rows.
         spec.scanlines.resize(spec.scanlines.size() - (1 + spec.width * 4));
         return encode(spec);
       },
       "less image data"},
      {"one row too many",
       [] {
         PngSpec spec = valid_spec();
         spec.scanlines.resize(spec.scanlines.size() + 1 + spec.width * 4);
         return encode(spec);
       },
       "more image data"},
      {"RGB colour type",
       [] {
         PngSpec spec = valid_spec();
         spec.colour_type = 2;
         return encode(spec);
       },
       "colour type 2"},
      {"16-bit samples",
       [] {
         PngSpec spec = valid_spec();
         spec.bit_depth = 16;
         return encode(spec);
       },
       "bit depth 16"},
      {"interlaced",
       [] {
         PngSpec spec = valid_spec();
         spec.interlace = 1;
         return encode(spec);
       },
       "interlaced"},
      {"unknown filter type",
       [] {
         PngSpec spec = valid_spec();
         // Index 13 is where the second row begins. Filter types run from 0 to 4, and the message
         // counts rows from zero.
         spec.scanlines[1 + spec.width * 4] = 5;  // second row's filter byte
         return encode(spec);
       },
       "filter type 5 on row 1"},
      {"edge beyond the limit",
       [] {
         PngSpec spec = valid_spec();
         // The scanlines still belong to a width of 3, so the expected message shows that the size
         // limit is reported ahead of the missing data.
         spec.width = kPngMaxEdge + 1;
         return encode(spec);
       },
       "larger than"},
      {"zero height",
       [] {
         PngSpec spec = valid_spec();
         spec.height = 0;
         return encode(spec);
       },
       "zero width or height"},
  };
  for (const auto& c : cases) {
    const auto image = decode_png(c.make());
    // Stops at the first file that is accepted, since there is no error to read below.
    ASSERT_FALSE(image) << c.what;
    EXPECT_NE(image.error().message.find(c.message_part), std::string::npos)
        << c.what << ": " << image.error().message;
  }
}

TEST(PngDecode, LoadNamesTheFileInItsErrors) {
  const auto missing = load_png(kIconDir + "no-such-icon.png");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message.find("no-such-icon.png"), std::string::npos);
}

}  // namespace
}  // namespace orlith
