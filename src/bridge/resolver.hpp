#pragma once
// Answers one call exactly once, from any thread. Copies share the call; the first answer wins
// and later ones are ignored. A call whose every resolver is gone unanswered is rejected, so a
// page's promise never hangs because a handler forgot it.
#include <functional>
#include <memory>

#include "base/error.hpp"
#include "bridge/invoke.hpp"

namespace orlith {

class Resolver {
 public:
  // `deliver` takes the answer to the page; it runs on the thread that answers.
  explicit Resolver(std::function<void(InvokeAnswer)> deliver);

  void resolve(const Json& value);
  // Resolves with JSON text the shell wrote itself, as write_json writes a value (compact, each
  // key once, valid UTF-8).
  void resolve_written(std::string json_text);
  void resolve_raw(std::string bytes);
  void reject(const Json& value);
  void answer(InvokeAnswer answer);
  // Resolves with the value, or rejects with the error's text.
  void settle(const Result<Json>& result);

 private:
  struct State;
  std::shared_ptr<State> m_state;
};

}  // namespace orlith
