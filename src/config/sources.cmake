target_sources(orlith_core PRIVATE
  config/shell_config.cpp
)
