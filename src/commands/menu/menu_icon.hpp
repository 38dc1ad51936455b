#pragma once
// Icons of menu items as pages give them: one of the platform's named icons, or an image in one
// of four forms. No image file is decoded here, so only RGBA pixels (given inline or held as an
// image resource) can become a native icon.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/error.hpp"
#include "base/json.hpp"
#include "commands/resources/resource_table.hpp"
#include "platform/menu_system.hpp"

namespace orlith {

struct NativeIconName {
  std::string name;
};
struct IconFilePath {
  std::string path;
};
struct IconFileBytes {
  std::vector<std::uint8_t> bytes;
};
struct IconImageResource {
  ResourceId rid = 0;
};
struct IconRgba {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

using IconValue = std::variant<NativeIconName, IconFilePath, IconFileBytes, IconImageResource, IconRgba>;

// Whether `name` is one of the 56 named icons.
bool is_native_icon_name(std::string_view name);

// An `icon` value: a named icon first, then the image forms in order. The error is the reason
// of an invalid-args message.
Result<IconValue> read_icon_value(const Json& value);
// An image value (the About dialog's icon): the image forms only.
Result<IconValue> read_image_value(const Json& value);

// What a native menu shows for `value`. Image resources are looked up in `table`. Fails for
// file paths and encoded bytes, and for pixels that do not fill the image's size exactly.
Result<MenuIcon> to_native_icon(const IconValue& value, const ResourceTable& table);
Result<MenuIconImage> to_native_image(const IconValue& value, const ResourceTable& table);

}  // namespace orlith
