target_sources(orlith_core PRIVATE
  app/invoke_key.cpp
  app/command_registry.cpp
  app/application_context.cpp
  app/application.cpp
  app/shell_events.cpp
)
