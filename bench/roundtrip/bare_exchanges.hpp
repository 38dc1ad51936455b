#pragma once
// The engine's round trips with nothing of the shell in them: what a bare program answers on
// the custom scheme "bare" and to posted messages "bare:...". Shared by the shell's round-trip
// benchmark (its bare twins) and by the standalone WebKitGTK program (the outside reference),
// so that both move exactly the same bytes. Plain C++: no shell code, no engine code.
//
// Every exchange names a mode, which says what the answer is made of:
//   name   the fixed answer "Orlith" (the twin of a small call)
//   value  the value of the body's one member, e.g. {"path":V} answers V (an echo)
//   event  the body is an event object: it goes back in a script to the page's
//          window.__bareEvent, and the answer is null (the twin of an event to the page itself).
//          The script has the shape of the shell's delivery script: window.__bareEvent?.(E, [0])
//   event1 the same with the one-argument script window.__bareEvent(E), which the engine reads
//          on its fast path for JSON with padding
//   kept   the answer the page kept beforehand (the twin of a large answer made by the shell)
//   keep   keeps the body as that answer; answers null
//   bridge (messages only) defines window.__bareBridgeScript, a function of a stand-in window
//          that runs the page scripts the owner set (set_bridge_script) on it; answers null
//   script (messages only) the text is a call message written by those scripts: the fixed
//          answer "Orlith" goes to its callback through window.__bareBridge.runCallback, as the
//          shell answers a call (the shell's page side over the bare channel)
//
// Scheme requests: POST to bare://localhost/<mode>/<anything>, answered the way the shell
// answers a call (status 200, Shell-Response ok, JSON, the same CORS headers).
// Posted messages: "bare:<id>:<mode>:<rest>". For value and the events the rest is "<envelope>\n<body>",
// the envelope standing for the call's other members; for name and kept it is the call's whole
// text, read for nothing. The answer is a script calling window.__bareAnswer(<id>, <value>).
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bare {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpAnswer {
  int status = 200;
  Headers headers;
  std::string body;
};

// What the program does for one scheme request: scripts to evaluate in the page, in order, then
// the answer.
struct RequestExchange {
  std::vector<std::string> scripts;
  HttpAnswer answer;
};

class BareExchanges {
 public:
  // `url` is the request's whole URL; the body is moved in and may become the answer.
  RequestExchange on_request(std::string_view method, std::string_view url, std::string body);
  // The scripts to evaluate for a posted message, in order; none when the text is not a bare
  // message (it then belongs to someone else).
  std::optional<std::vector<std::string>> on_message(std::string_view text);
  // The page scripts the `bridge` mode hands out; none by default.
  void set_bridge_script(std::string script) { m_bridge_script = std::move(script); }

 private:
  std::string m_bridge_script;
  std::string m_kept_answer;      // the HTTP body of a `kept` answer
  std::string m_kept_expression;  // the script expression of a `kept` answer to a message
};

}  // namespace bare
