/*
 * Turns each form of answer into an InvokeAnswer and passes it through one shared State, whose
 * atomic flag lets a single delivery happen.
 */
#include "bridge/resolver.hpp"

#include <atomic>

#include "base/json_writer.hpp"

namespace orlith {

struct Resolver::State {
  std::function<void(InvokeAnswer)> deliver;
  std::atomic<bool> answered{false};

  void answer(InvokeAnswer a) {
    // Test and set are one step: of two threads answering at once, just one reads false and
    // delivers.
    if (answered.exchange(true)) return;
    deliver(std::move(a));
  }
  // Runs on the thread dropping the last copy; an exception from `deliver` here would terminate
  // the process, since destructors are noexcept.
  ~State() {
    if (!answered.load()) deliver(Failure{Json("the command ended without an answer")});
  }
};

Resolver::Resolver(std::function<void(InvokeAnswer)> deliver)
    : m_state(std::make_shared<State>()) {
  m_state->deliver = std::move(deliver);
}

void Resolver::resolve(const Json& value) {
  m_state->answer(JsonSuccess{write_json(value, JsonTextForm::Compact), true});
}

void Resolver::resolve_written(std::string json_text) {
  m_state->answer(JsonSuccess{std::move(json_text), true});
}

void Resolver::resolve_raw(std::string bytes) { m_state->answer(RawSuccess{std::move(bytes)}); }

void Resolver::reject(const Json& value) { m_state->answer(Failure{value}); }

void Resolver::answer(InvokeAnswer a) { m_state->answer(std::move(a)); }

void Resolver::settle(const Result<Json>& result) {
  if (result) resolve(*result);
  else reject(Json(result.error().message));
}

}  // namespace orlith
