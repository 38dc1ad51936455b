// Replaced by the full posting script together with the invoke transports.
(function () {
  const processIpcMessage = __SHELL_TEMPLATE_process_ipc_message_fn__;
  const osName = __SHELL_TEMPLATE_os_name__;
  const fetchChannelDataCommand = __SHELL_TEMPLATE_fetch_channel_data_command__;
  const invokeKey = __SHELL_TEMPLATE_invoke_key__;
  void processIpcMessage; void osName; void fetchChannelDataCommand; void invokeKey;
})();
