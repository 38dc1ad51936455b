#pragma once
// The web view layer's own `ipc` object, in place before any of the page's or the shell's
// scripts run: frozen, and its one member hands a string to the engine's message channel. The
// channel is taken as the document starts, so a page that later replaces the engine's objects
// cannot redirect the shell's messages.
#include <string>
#include <string_view>

namespace orlith {

// `take_post` is a script expression giving the engine's post function bound to its channel,
// or null where the document has none (no object is made then).
inline std::string page_ipc_object_script(std::string_view take_post) {
  return "(function () {\n  const post = " + std::string(take_post) + R"js(;
  if (!post) return;
  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({
      postMessage(text) {
        if (typeof text !== 'string') throw new TypeError('ipc.postMessage takes a string');
        post(text);
      }
    }),
    writable: false,
    enumerable: false,
    configurable: false
  });
})();)js";
}

}  // namespace orlith
