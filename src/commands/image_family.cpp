// plugin:image: pictures that pages hand to the native side, held in the calling web view's
// resource table.
#include <array>

#include "base/json_writer.hpp"
#include "bridge/command_args.hpp"
#include "commands/builtin_families.hpp"
#include "commands/command_route.hpp"
#include "commands/image/image.hpp"

namespace orlith {
namespace {

class ImageFamily final : public CommandFamily {
 public:
  explicit ImageFamily(ResourceTables& resources) : m_resources(resources) {}

  std::string_view name() const override { return "image"; }
  bool has_command(std::string_view command) const override { return find(command) != nullptr; }
  void handle(Invocation call, Resolver resolver) override;

 private:
  using Handler = Result<Json> (ImageFamily::*)(const Invocation&, const CommandArgs&) const;
  // For answers of many values, written as JSON text straight away: a value of a million numbers
  // costs more to build than to send.
  using TextHandler = Result<std::string> (ImageFamily::*)(const Invocation&, const CommandArgs&) const;
  struct Command {
    std::string_view name;
    Handler run = nullptr;
    TextHandler run_as_text = nullptr;
  };
  static const Command* find(std::string_view command);

  Result<Json> create(const Invocation& call, const CommandArgs& args) const;
  Result<Json> from_bytes(const Invocation& call, const CommandArgs& args) const;
  Result<Json> from_path(const Invocation& call, const CommandArgs& args) const;
  Result<std::string> rgba(const Invocation& call, const CommandArgs& args) const;
  Result<Json> size(const Invocation& call, const CommandArgs& args) const;
  // The image under the call's `rid`, from the calling web view's table only.
  Result<std::shared_ptr<Image>> held_image(const Invocation& call, const CommandArgs& args) const;

  // Held by reference, so the tables must outlive the family.
  ResourceTables& m_resources;
};

const ImageFamily::Command* ImageFamily::find(std::string_view command) {
  static constexpr std::array<Command, 5> kCommands{{
      {"new", &ImageFamily::create},
      {"from_bytes", &ImageFamily::from_bytes},
      {"from_path", &ImageFamily::from_path},
      {"rgba", nullptr, &ImageFamily::rgba},
      {"size", &ImageFamily::size},
  }};
  for (const Command& entry : kCommands)
    if (entry.name == command) return &entry;
  return nullptr;
}

void ImageFamily::handle(Invocation call, Resolver resolver) {
  const Command* command = find(call.command);
  if (!command) return resolver.reject(Json(Rejection::command_not_found(call.command).message));
  const CommandArgs args(call.command, call.body);
  if (command->run_as_text) {
    auto text = (this->*command->run_as_text)(call, args);
    if (!text) return resolver.reject(Json(text.error().message));
    return resolver.resolve_written(std::move(*text));
  }
  resolver.settle((this->*command->run)(call, args));
}

Result<Json> ImageFamily::create(const Invocation& call, const CommandArgs& args) const {
  // The arguments are read in turn and the first bad one ends the call, so nothing enters the
  // table unless all three were read.
  auto bytes = args.get<std::vector<std::uint8_t>>("rgba");
  if (!bytes) return std::unexpected(bytes.error());
  auto width = args.get<std::uint32_t>("width");
  if (!width) return std::unexpected(width.error());
  auto height = args.get<std::uint32_t>("height");
  if (!height) return std::unexpected(height.error());
  // The size is stored as given: 3 bytes with 10 x 10 make an image whose has_consistent_size is
  // false, since 3 is not 400.
  auto image = std::make_shared<Image>(std::string(bytes->begin(), bytes->end()), *width, *height);
  auto rid = m_resources.for_webview(call.webview_label).add(std::move(image));
  if (!rid) return std::unexpected(rid.error());
  return Json(*rid);
}

// Its row in the table means the page gets this reason instead of "command not found".
Result<Json> ImageFamily::from_bytes(const Invocation&, const CommandArgs&) const {
  return fail("loading an image from bytes is not supported: this build has no PNG or ICO decoder");
}

Result<Json> ImageFamily::from_path(const Invocation&, const CommandArgs&) const {
  return fail("loading an image from a file is not supported: this build has no PNG or ICO decoder");
}

Result<std::shared_ptr<Image>> ImageFamily::held_image(const Invocation& call,
                                                       const CommandArgs& args) const {
  auto rid = args.get<ResourceId>("rid");
  if (!rid) return std::unexpected(rid.error());
  auto image = m_resources.for_webview(call.webview_label).get_as<Image>(*rid);
  // A null image, whatever the cause, becomes the same invalid-id message for rgba and size alike.
  if (!image) return fail(invalid_resource_id_message(*rid));
  return image;
}

Result<std::string> ImageFamily::rgba(const Invocation& call, const CommandArgs& args) const {
  auto image = held_image(call, args);
  if (!image) return std::unexpected(image.error());
  return byte_list_json((*image)->rgba);
}

Result<Json> ImageFamily::size(const Invocation& call, const CommandArgs& args) const {
  auto image = held_image(call, args);
  if (!image) return std::unexpected(image.error());
  // These are the numbers given to `new`, not worked out from the byte count.
  return Json{{"width", (*image)->width}, {"height", (*image)->height}};
}

}  // namespace

std::unique_ptr<CommandFamily> make_image_family(ShellServices& services) {
  return std::make_unique<ImageFamily>(services.resources);
}

}  // namespace orlith
