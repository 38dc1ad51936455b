set(ORLITH_BRIDGE_SCRIPTS globals posting process_ipc_message metadata freeze_prototype pattern ipc
    core event event_family)
foreach(script IN LISTS ORLITH_BRIDGE_SCRIPTS)
  orlith_embed_text(embedded_source bridge_${script}_js ${CMAKE_CURRENT_SOURCE_DIR}/bridge/js/${script}.js)
  target_sources(orlith_core PRIVATE ${embedded_source})
endforeach()
target_sources(orlith_core PRIVATE
  bridge/script_text.cpp
  bridge/bridge_scripts.cpp
  bridge/invoke.cpp
  bridge/resolver.cpp
  bridge/command_args.cpp
  bridge/channel_data_queue.cpp
  bridge/delivery_scripts.cpp
  bridge/channel.cpp
)
