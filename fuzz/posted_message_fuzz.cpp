// A posted message is page text, and what the shell writes back from it (the console error, or
// the answer script carrying the payload back) is evaluated in the page. Beyond not crashing:
// every script stays inert text (printable ASCII on one line, no "</"), and so does the
// JSON.parse literal built over the raw input. The page-JSON reader builds its values itself,
// so it must agree with the JSON library on every input within the nesting limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/json_quick_reader.hpp"
#include "base/json_writer.hpp"
#include "bridge/message_answer.hpp"
#include "bridge/page_json.hpp"
#include "bridge/posted_message.hpp"
#include "json_identity.hpp"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// The quick reader, wherever it reads a text at all, must read what the library reads, kinds
// included; and the shell's writer must write what the library writes, in both forms.
void check_same_as_library(std::string_view text) {
  const auto ours = orlith::parse_page_json(text);
  const auto quick = orlith::read_json_quickly(text, orlith::kMaxPageJsonDepth);
  try {
    const orlith::Json theirs = orlith::Json::parse(text);
    // The library ends the text at a NUL byte outside strings; what follows it is trailing text
    // to the shell, refused as the library refuses any other stray byte there.
    check(ours ? ours->dump() == theirs.dump()
               : ours.error().message.starts_with("recursion limit exceeded") ||
                     (text.find('\0') != std::string_view::npos &&
                      ours.error().message.find("invalid literal") != std::string::npos));
    if (quick) check(orlith::test::identical_json(*quick, theirs));
    for (const bool ascii : {false, true}) {
      std::string library = theirs.dump(-1, ' ', ascii, orlith::Json::error_handler_t::replace);
      if (ascii) {
        std::string escaped;
        for (char c : library) escaped += c == '<' ? std::string("\\u003c") : std::string(1, c);
        library = std::move(escaped);
      }
      check(orlith::write_json(theirs, ascii ? orlith::JsonTextForm::ScriptSafe : orlith::JsonTextForm::Compact) ==
            library);
    }
  } catch (const orlith::Json::exception&) {
    check(!ours && !quick);
  }
}

void check_inert(std::string_view script) {
  for (char c : script) check(c >= 0x20 && c <= 0x7E);
  check(script.find("</") == std::string_view::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  check_same_as_library(text);

  const std::string literal = orlith::json_parse_expression(text);
  for (char c : literal) {
    const auto byte = static_cast<unsigned char>(c);
    check(byte >= 0x20 && byte != 0x7F && c != '<');
  }
  check(literal.find("\xE2\x80\xA8") == std::string::npos);
  check(literal.find("\xE2\x80\xA9") == std::string::npos);

  auto call = orlith::read_posted_message(text, "https://app.orlith.cloud/login");
  // What the salvager finds of a call the reader accepts must be that call's own ids and key.
  const auto salvaged = orlith::salvage_posted_call(text);
  if (call && salvaged) {
    check(salvaged->callback == call->request.callback && salvaged->error == call->request.error &&
          salvaged->invoke_key == call->request.invoke_key);
  }
  if (!call) {
    check(!call.error().message.empty());
    check_inert(orlith::json_error_script(call.error().message));
    return 0;
  }
  const auto& body = std::get<orlith::Json>(call->request.body);
  orlith::ChannelDataQueue queue;
  const orlith::PageRef page{"main", 1};
  for (bool channel : {false, true}) {
    check_inert(orlith::message_answer_script(orlith::JsonSuccess{body.dump()}, call->request.callback,
                                              call->request.error, channel, queue, page));
    check_inert(orlith::message_answer_script(orlith::Failure{body}, call->request.callback,
                                              call->request.error, channel, queue, page));
  }
  return 0;
}
