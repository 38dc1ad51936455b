/*
 * Builds the simulated machine's parts and bundles them into one Platform. The description is
 * moved into m_machine first, and the parts are built from that member because the parameter is
 * empty by then. m_platform comes last, from the finished parts.
 */
#include "platform/headless/headless_platform.hpp"

namespace orlith::headless {

HeadlessPlatform::HeadlessPlatform(MachineDescription machine, Observer observer)
    : m_machine(std::move(machine)),
      m_windows(m_machine, observer),
      m_engine(m_machine, observer),
      m_os(m_machine, observer),
      m_menus(observer),
      m_platform{m_loop, m_windows, m_engine, m_os, traits(), m_menus} {}

PlatformTraits HeadlessPlatform::traits() {
  return PlatformTraits{.os_name = "windows",
                        .scheme_as_localhost_subdomain = true,
                        .path_style = PathStyle::Windows,
                        .data_base_variable = "LOCALAPPDATA",
                        .runtime_may_be_missing = true};
}

}  // namespace orlith::headless
