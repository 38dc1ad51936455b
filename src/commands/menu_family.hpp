#pragma once
// plugin:menu|*: pages build native menus, attach them to a window or the application, open
// them as context menus, change them, and hear of activations over channels.
//
// Menu objects belong to the UI thread. The commands run where the call arrives (the UI thread),
// except popup, set_as_app_menu and set_as_window_menu, which run on the worker pool and hand
// their work to the UI thread.
#include <memory>

#include "commands/builtin_families.hpp"
#include "commands/menu/menu_attachments.hpp"
#include "commands/menu/menu_builder.hpp"
#include "commands/menu/menu_channel_map.hpp"
#include "commands/shell_services.hpp"

namespace orlith {

class CommandArgs;

class MenuFamily final : public CommandFamily {
 public:
  explicit MenuFamily(ShellServices& services);
  ~MenuFamily() override;

  std::string_view name() const override { return "menu"; }
  bool has_command(std::string_view command) const override;
  void handle(Invocation call, Resolver resolver) override;
  Result<void> initialise() override;
  void on_document_started(const PageRef& page) override { m_channels.forget_other_documents(page); }

 private:
  Result<Json> run(const Invocation& call);
  Result<Json> run_on_worker(const Invocation& call);
  // The user picked the item with `menu_id` (UI thread).
  void on_activated(const std::string& menu_id);

  Result<Json> create(const Invocation& call, const CommandArgs& args);
  Result<Json> add_items(const Invocation& call, const CommandArgs& args);
  Result<Json> remove(const Invocation& call, const CommandArgs& args);
  Result<Json> remove_at(const Invocation& call, const CommandArgs& args);
  Result<Json> list_items(const Invocation& call, const CommandArgs& args);
  Result<Json> get(const Invocation& call, const CommandArgs& args);
  Result<Json> item_property(const Invocation& call, const CommandArgs& args);
  Result<Json> checked_property(const Invocation& call, const CommandArgs& args);
  Result<Json> popup(const Invocation& call, const CommandArgs& args);
  Result<Json> set_as_app_menu(const Invocation& call, const CommandArgs& args);
  Result<Json> set_as_window_menu(const Invocation& call, const CommandArgs& args);

  ResourceTable& table(const Invocation& call) const;
  // Registers the channels of objects built by a call that succeeded.
  void register_handlers(const Invocation& call, const MenuBuilder& builder);

  ShellServices& m_services;
  MenuChannelMap m_channels;
  MenuAttachments m_attachments;
};

}  // namespace orlith
