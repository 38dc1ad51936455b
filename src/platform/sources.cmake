target_sources(orlith_core PRIVATE
  platform/platform_traits.cpp
)
