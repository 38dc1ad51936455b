target_sources(orlith_core PRIVATE
  platform/platform_traits.cpp
  platform/xdg_folders.cpp
  platform/accelerator.cpp
  platform/html_text.cpp
  platform/renderer_restarts.cpp
  platform/quiet_heap_watch.cpp
  platform/load_failed_page.cpp
  platform/download_names.cpp
)
