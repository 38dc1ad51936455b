#pragma once
// A command family answers the commands "plugin:<name>|<command>" that pass the access decision.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acl/resolved_table.hpp"
#include "base/error.hpp"
#include "bridge/invoke.hpp"
#include "bridge/page_ref.hpp"
#include "bridge/resolver.hpp"

namespace orlith {

class Url;

// One call that reached its family.
struct Invocation {
  std::string command;         // the name after "|"
  InvokeBody body;
  HeaderList headers;
  std::string window_label;    // of the window that hosts the calling web view
  std::string webview_label;   // of the calling web view
  std::uint64_t document = 0;  // the calling web view's document when the call arrived
  std::vector<ResolvedEntry> grants;  // the entries that let the call through
};

class CommandFamily {
 public:
  virtual ~CommandFamily() = default;

  virtual std::string_view name() const = 0;
  // Whether the family has a handler for this command name.
  virtual bool has_command(std::string_view command) const = 0;
  // Answers a call of a known command, exactly once through `resolver`. Called on the UI
  // thread; a handler that needs time or the UI thread's answers moves to the worker pool.
  virtual void handle(Invocation call, Resolver resolver) = 0;

  // Runs once, in registration order, while the application is built.
  virtual Result<void> initialise() { return {}; }
  // Page script installed in every page's main frame, or none.
  virtual std::optional<std::string> page_script() const { return std::nullopt; }
  // Asked before a web view leaves for `url`; the first family that says no stops it.
  virtual bool allow_navigation(const Url& /*url*/) { return true; }
  // A web view shows a new document, `page`: what the family kept for the documents before it
  // reaches no page any more. UI thread.
  virtual void on_document_started(const PageRef& /*page*/) {}
};

// The families registered at start-up, searched by name.
class CommandFamilyLookup {
 public:
  virtual ~CommandFamilyLookup() = default;
  virtual CommandFamily* find_family(std::string_view name) const = 0;
};

}  // namespace orlith
