/*
 * Handles icons in two stages. Reading sorts a JSON value into one of the `IconValue` forms
 * without needing the resource table; converting then looks up image resources and checks the
 * pixel count before a native icon is made. A form that reads well can therefore still fail on
 * conversion, as file paths and encoded bytes do.
 */
#include "commands/menu/menu_icon.hpp"

#include <algorithm>
#include <limits>

#include "bridge/command_args.hpp"
#include "commands/image/image.hpp"

namespace orlith {
namespace {

// Matched exactly and case-sensitively, so `Home` is a named icon while `home` is read as a file
// path. The order of the names has no effect.
constexpr std::string_view kNativeIconNames[] = {
    "Add",
    "Advanced",
    "Bluetooth",
    "Bookmarks",
    "Caution",
    "ColorPanel",
    "ColumnView",
    "Computer",
    "EnterFullScreen",
    "Everyone",
    "ExitFullScreen",
    "FlowView",
    "Folder",
    "FolderBurnable",
    "FolderSmart",
    "FollowLinkFreestanding",
    "FontPanel",
    "GoLeft",
    "GoRight",
    "Home",
    "IChatTheater",
    "IconView",
    "Info",
    "InvalidDataFreestanding",
    "LeftFacingTriangle",
    "ListView",
    "LockLocked",
    "LockUnlocked",
    "MenuMixedState",
    "MenuOnState",
    "MobileMe",
    "MultipleDocuments",
    "Network",
    "Path",
    "PreferencesGeneral",
    "QuickLook",
    "RefreshFreestanding",
    "Refresh",
    "Remove",
    "RevealFreestanding",
    "RightFacingTriangle",
    "Share",
    "Slideshow",
    "SmartBadge",
    "StatusAvailable",
    "StatusNone",
    "StatusPartiallyAvailable",
    "StatusUnavailable",
    "StopProgressFreestanding",
    "StopProgress",
    "TrashEmpty",
    "TrashFull",
    "User",
    "UserAccounts",
    "UserGroup",
    "UserGuest",
};
static_assert(std::size(kNativeIconNames) == 56);

constexpr std::string_view kNoIconForm = "data did not match any of the accepted icon forms";

// Returns no reason on failure, because the caller reports one general message for every unmatched
// form. Keys other than these three are ignored.
std::optional<IconRgba> read_rgba_object(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  auto rgba = value.find("rgba");
  auto width = value.find("width");
  auto height = value.find("height");
  if (rgba == value.end() || width == value.end() || height == value.end()) return std::nullopt;
  auto bytes = ArgType<std::vector<std::uint8_t>>::read(*rgba);
  auto w = ArgType<std::uint32_t>::read(*width);
  auto h = ArgType<std::uint32_t>::read(*height);
  if (!bytes || !w || !h) return std::nullopt;
  return IconRgba{std::move(*bytes), *w, *h};
}

// The pixels of a native icon are read as width x height x 4 bytes, so anything else is refused
// here rather than read short or past its end.
Result<MenuIconImage> checked_image(std::vector<std::uint8_t> rgba, std::uint32_t width,
                                    std::uint32_t height) {
  // Widened before multiplying: 65536 x 65536 in 32 bits would wrap to 0 and match an empty
  // buffer.
  const std::uint64_t pixels = std::uint64_t{width} * height;
  // The bound is tested first so that `pixels * 4` cannot wrap: 2^31 x 2^31 is 2^62 pixels, and
  // four times that would wrap to 0. A 2x2 image needs exactly 16 bytes.
  const bool fits = pixels <= std::numeric_limits<std::uint64_t>::max() / 4 && rgba.size() == pixels * 4;
  if (!fits)
    return fail("menu error: invalid icon: " + std::to_string(rgba.size()) +
                " bytes of RGBA data do not make a " + std::to_string(width) + "x" + std::to_string(height) +
                " image of 4 bytes per pixel");
  return MenuIconImage{std::make_shared<const std::vector<std::uint8_t>>(std::move(rgba)), width, height};
}

}  // namespace

bool is_native_icon_name(std::string_view name) {
  return std::find(std::begin(kNativeIconNames), std::end(kNativeIconNames), name) !=
         std::end(kNativeIconNames);
}

// The forms are tried in turn, and a failed read falls through instead of returning its own error.
// An array that does not read as bytes, or a number that does not read as an id, then fails the
// object test too and ends at the general message.
Result<IconValue> read_image_value(const Json& value) {
  if (value.is_string()) return IconFilePath{value.get<std::string>()};
  if (value.is_array())
    if (auto bytes = ArgType<std::vector<std::uint8_t>>::read(value)) return IconFileBytes{std::move(*bytes)};
  if (value.is_number())
    if (auto rid = ArgType<std::uint32_t>::read(value)) return IconImageResource{*rid};
  if (auto rgba = read_rgba_object(value)) return *rgba;
  return fail(std::string(kNoIconForm));
}

// The name test must come first, since `read_image_value` accepts every string as a path: `Folder`
// is a named icon here but a file path there.
Result<IconValue> read_icon_value(const Json& value) {
  if (value.is_string() && is_native_icon_name(value.get_ref<const std::string&>()))
    return NativeIconName{value.get<std::string>()};
  return read_image_value(value);
}

Result<MenuIconImage> to_native_image(const IconValue& value, const ResourceTable& table) {
  if (std::holds_alternative<NativeIconName>(value) || std::holds_alternative<IconFilePath>(value))
    return fail("expected RGBA image data, found a file path");
  if (std::holds_alternative<IconFileBytes>(value)) return fail("expected RGBA image data, found raw bytes");
  if (const auto* held = std::get_if<IconImageResource>(&value)) {
    // An id that yields no `Image` is reported as an invalid resource id.
    auto image = table.get_as<Image>(held->rid);
    if (!image) return fail(invalid_resource_id_message(held->rid));
    // Copies the pixels, so the menu icon does not depend on the image resource staying open.
    return checked_image(std::vector<std::uint8_t>(image->rgba.begin(), image->rgba.end()), image->width,
                         image->height);
  }
  // The other four alternatives have returned by now. A form added to `IconValue` needs its own
  // branch above, or `std::get` throws here.
  const auto& rgba = std::get<IconRgba>(value);
  return checked_image(rgba.rgba, rgba.width, rgba.height);
}

// A name is passed on without a check against the list and never touches the table; every other
// form must become pixels.
Result<MenuIcon> to_native_icon(const IconValue& value, const ResourceTable& table) {
  if (const auto* name = std::get_if<NativeIconName>(&value)) return MenuIcon{name->name};
  auto image = to_native_image(value, table);
  if (!image) return std::unexpected(image.error());
  return MenuIcon{std::move(*image)};
}

}  // namespace orlith
