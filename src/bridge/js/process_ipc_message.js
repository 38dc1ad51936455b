(function processIpcMessage(message) { return message; })
