#pragma once
// What the command families may use of the running application.
#include "commands/family_context.hpp"
#include "commands/resources/resource_table.hpp"
#include "platform/platform.hpp"
#include "window/window_manager.hpp"

namespace orlith {

class EventBus;
class PageScripts;
class ChannelDataQueue;

struct ShellServices {
  Platform& platform;
  FamilyContext context;
  WindowManager& windows;       // UI thread only
  ResourceTables& resources;
  EventBus& events;
  PageScripts& scripts;
  ChannelDataQueue& channel_data;
};

}  // namespace orlith
