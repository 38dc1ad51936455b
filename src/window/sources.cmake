target_sources(orlith_core PRIVATE
  window/labels.cpp
  window/page_url.cpp
  window/window_origin.cpp
  window/classify_page.cpp
  window/document_origins.cpp
  window/webview_environment.cpp
  window/script_list.cpp
  window/shell_scheme.cpp
  window/shell_window.cpp
  window/window_attributes.cpp
  window/window_manager.cpp
  window/window_page_scripts.cpp
  window/unknown_webview.cpp
)
