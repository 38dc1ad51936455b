set(ORLITH_BRIDGE_SCRIPTS globals posting process_ipc_message metadata freeze_prototype pattern ipc
    core event event_family path window_drag)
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
  bridge/event_target.cpp
  bridge/event_bus.cpp
  bridge/page_json.cpp
  bridge/ipc_request.cpp
  bridge/posted_message.cpp
  bridge/message_answer.cpp
  bridge/invoke_key_check.cpp
)
