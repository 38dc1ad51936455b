/*
 * Owns the machine description and each simulated part, and hands them out by reference, so the
 * object must outlive whoever uses them.
 */
#pragma once
// The whole simulated Windows machine behind the platform seam.
#include <memory>

#include "platform/headless/headless_event_loop.hpp"
#include "platform/headless/headless_menus.hpp"
#include "platform/headless/headless_os.hpp"
#include "platform/headless/headless_web_engine.hpp"
#include "platform/headless/headless_window_system.hpp"
#include "platform/platform.hpp"

namespace orlith::headless {

class HeadlessPlatform {
 public:
  HeadlessPlatform(MachineDescription machine, Observer observer);

  Platform& platform() { return m_platform; }
  HeadlessEventLoop& loop() { return m_loop; }
  HeadlessWindowSystem& windows() { return m_windows; }
  HeadlessWebEngine& engine() { return m_engine; }
  HeadlessOs& os() { return m_os; }
  HeadlessMenus& menus() { return m_menus; }
  const MachineDescription& machine() const { return m_machine; }

  // Windows' traits: the headless machine behaves as Windows does.
  static PlatformTraits traits();

 private:
  // The order of these members matters: they are built from top to bottom and destroyed in
  // reverse. The description must come before the parts that refer to it, and m_platform after the
  // parts it bundles.
  MachineDescription m_machine;
  HeadlessEventLoop m_loop;
  HeadlessWindowSystem m_windows;
  HeadlessWebEngine m_engine;
  HeadlessOs m_os;
  HeadlessMenus m_menus;
  Platform m_platform;
};

}  // namespace orlith::headless
