target_sources(orlith_core PRIVATE
)
