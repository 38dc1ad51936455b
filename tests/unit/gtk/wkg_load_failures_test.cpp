// Which failed loads the shell's own page stands in for: those of the network, the name, the
// certificate and the rest; never a load that was stopped on purpose, which keeps the page.
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <optional>

#include "platform/gtk/wkg_load_failures.hpp"

namespace orlith::gtk {
namespace {

TEST(WkgLoadFailures, EachFailureIsShownAsItsKindOrNotAtAll) {
  struct Case {
    const char* what;
    GQuark domain;
    int code;
    std::optional<LoadFailure> shown;
  };
  const Case cases[] = {
      {"connection refused", G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, LoadFailure::Unreachable},
      {"network unreachable", G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, LoadFailure::Unreachable},
      {"timed out", G_IO_ERROR, G_IO_ERROR_TIMED_OUT, LoadFailure::Unreachable},
      {"engine's transport failure", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT, LoadFailure::Unreachable},
      {"unknown host", G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, LoadFailure::UnknownHost},
      {"bad certificate", G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, LoadFailure::Certificate},
      {"missing file", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST, LoadFailure::Other},
      {"some other library's error", G_FILE_ERROR, G_FILE_ERROR_FAILED, LoadFailure::Other},
      // Stopped on purpose: the page that was there stays.
      {"cancelled by the engine", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, std::nullopt},
      {"cancelled by GIO", G_IO_ERROR, G_IO_ERROR_CANCELLED, std::nullopt},
      {"a scheme for another program", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, std::nullopt},
      {"a download took over", WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE,
       std::nullopt},
      {"a download failed", WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_NETWORK, std::nullopt},
  };
  for (const Case& c : cases) {
    GError* error = g_error_new_literal(c.domain, c.code, c.what);
    EXPECT_EQ(failure_shown(error), c.shown) << c.what;
    g_error_free(error);
  }
  EXPECT_EQ(failure_shown(nullptr), std::nullopt);
}

}  // namespace
}  // namespace orlith::gtk
