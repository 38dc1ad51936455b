target_sources(orlith_core PRIVATE
  platform/platform_traits.cpp
  platform/xdg_folders.cpp
  platform/accelerator.cpp
)
