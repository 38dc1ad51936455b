// Icons and images come from pages as JSON: a named icon, a file path, encoded bytes, an image
// resource id or inline RGBA pixels. The input is one JSON value. Beyond not crashing: the icon
// reader and the image reader agree on everything but the named icons; pixels given inline and
// the same pixels held as an image resource make the same native image, or fail alike; a native
// image is made exactly when the bytes fill the image's size (what the image itself reports),
// and keeps the page's bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "commands/image/image.hpp"
#include "commands/menu/menu_icon.hpp"
#include "fuzz_support.hpp"

namespace {

using orlith::IconValue;
using orlith::Json;
using orlith::fuzz::check;
using orlith::fuzz::check_reason;

bool same_value(const IconValue& a, const IconValue& b) {
  if (a.index() != b.index()) return false;
  if (const auto* name = std::get_if<orlith::NativeIconName>(&a))
    return name->name == std::get<orlith::NativeIconName>(b).name;
  if (const auto* path = std::get_if<orlith::IconFilePath>(&a))
    return path->path == std::get<orlith::IconFilePath>(b).path;
  if (const auto* bytes = std::get_if<orlith::IconFileBytes>(&a))
    return bytes->bytes == std::get<orlith::IconFileBytes>(b).bytes;
  if (const auto* held = std::get_if<orlith::IconImageResource>(&a))
    return held->rid == std::get<orlith::IconImageResource>(b).rid;
  const auto& rgba = std::get<orlith::IconRgba>(a);
  const auto& other = std::get<orlith::IconRgba>(b);
  return rgba.rgba == other.rgba && rgba.width == other.width && rgba.height == other.height;
}

void check_native(const IconValue& value, const orlith::ResourceTable& table) {
  const auto image = orlith::to_native_image(value, table);
  const auto icon = orlith::to_native_icon(value, table);
  if (const auto* name = std::get_if<orlith::NativeIconName>(&value)) {
    check(!image && icon && std::get<std::string>(*icon) == name->name);
    check_reason(image.error());
    return;
  }
  check(image.has_value() == icon.has_value());
  if (!image) {
    check_reason(image.error());
    check(icon.error().message == image.error().message);
    return;
  }
  check(image->rgba && image->rgba->size() == std::uint64_t{image->width} * image->height * 4);
  const auto& from_icon = std::get<orlith::MenuIconImage>(*icon);
  check(*from_icon.rgba == *image->rgba && from_icon.width == image->width && from_icon.height == image->height);
}

// Inline pixels against the same pixels held in the table, as the image family keeps them.
void check_held_rgba(const orlith::IconRgba& inline_pixels, orlith::ResourceTable& table) {
  auto held = std::make_shared<orlith::Image>(
      std::string(inline_pixels.rgba.begin(), inline_pixels.rgba.end()), inline_pixels.width, inline_pixels.height);
  const bool consistent = held->has_consistent_size();
  const auto rid = table.add(held);
  check(rid.has_value());
  const auto direct = orlith::to_native_image(inline_pixels, table);
  const auto through_table = orlith::to_native_image(orlith::IconImageResource{*rid}, table);
  check(direct.has_value() == consistent && through_table.has_value() == consistent);
  if (!consistent) {
    check(direct.error().message == through_table.error().message);
    return;
  }
  check(*direct->rgba == inline_pixels.rgba && *through_table->rgba == inline_pixels.rgba);
  check(direct->width == through_table->width && direct->height == through_table->height);
  check(table.close(*rid));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto value = orlith::fuzz::page_json(orlith::fuzz::as_text(data, size));
  if (!value) return 0;
  static std::uint32_t next_id = 0;
  orlith::ResourceTable table([] { return ++next_id; });

  const auto icon = orlith::read_icon_value(*value);
  const auto image = orlith::read_image_value(*value);
  const bool named = value->is_string() && orlith::is_native_icon_name(value->get_ref<const std::string&>());
  if (named) {
    check(icon && std::get<orlith::NativeIconName>(*icon).name == *value);
  } else {
    check(icon.has_value() == image.has_value());
    if (icon) check(same_value(*icon, *image));
    else check(icon.error().message == image.error().message);
  }
  if (!image) {
    check_reason(image.error());
  } else {
    check(!std::holds_alternative<orlith::NativeIconName>(*image));
    if (value->is_string()) check(std::get<orlith::IconFilePath>(*image).path == *value);
    if (const auto* held = std::get_if<orlith::IconImageResource>(&*image)) {
      // Nothing is held yet: an id names no image.
      const auto missing = orlith::to_native_image(*held, table);
      check(!missing && missing.error().message == orlith::invalid_resource_id_message(held->rid));
    }
    if (const auto* rgba = std::get_if<orlith::IconRgba>(&*image)) check_held_rgba(*rgba, table);
  }
  if (icon) check_native(*icon, table);
  return 0;
}
