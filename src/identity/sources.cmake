target_sources(orlith_core PRIVATE
  identity/default_window_icon.cpp
  ${ORLITH_DEFAULT_ICON_SOURCE}
  identity/package_information.cpp
)
