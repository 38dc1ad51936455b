#pragma once
// Plays the person and the pages on the simulated machine: each input line is one thing they
// do. Runs on the UI thread, one line at a time, in input order.
#include <cstddef>
#include <deque>
#include <functional>
#include <string>

#include "base/error.hpp"
#include "base/json.hpp"
#include "host_output.hpp"
#include "platform/headless/headless_platform.hpp"

namespace orlith::host {

class HostSession {
 public:
  HostSession(headless::HeadlessPlatform& machine, HostOutput& output);

  // Handles one input line; bad input gets an error line and changes nothing.
  void handle_line(std::size_t line_number, std::string text);
  // End of input: every window is destroyed as the user would destroy it.
  void end_of_input();

 private:
  void run_line(std::size_t line_number, const std::string& text);
  void destroy_all_windows();
  Result<void> dispatch(std::size_t line_number, const Json& request);
  Result<void> op_http(const Json& request);
  Result<void> op_message(const Json& request);
  Result<void> op_navigate(const Json& request);
  Result<void> op_window(const Json& request);
  Result<void> op_cursor(const Json& request);
  Result<void> op_sync(const Json& request);
  void report_window(const headless::HeadlessWindow& window);

  // Runs one input, or holds it back while a `sync` is outstanding: a sync speaks only for the
  // lines before it, so later lines wait until it is answered.
  void take(std::function<void()> input);
  void release_held_inputs();

  headless::HeadlessPlatform& m_machine;
  HostOutput& m_output;
  bool m_sync_outstanding = false;
  std::deque<std::function<void()>> m_held;
};

}  // namespace orlith::host
