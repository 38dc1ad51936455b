/*
 * Sorts a load's GError by its domain first, then by code where one domain holds both real
 * failures and stopped loads, into the failure to show or nothing.
 */
#include "platform/gtk/wkg_load_failures.hpp"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

namespace orlith::gtk {

std::optional<LoadFailure> failure_shown(const GError* error) {
  if (!error) return std::nullopt;
  if (error->domain == WEBKIT_NETWORK_ERROR) {
    // Codes are unique only within their domain, so they are compared after the domain has
    // matched.
    switch (error->code) {
      case WEBKIT_NETWORK_ERROR_CANCELLED:
      case WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL: return std::nullopt;
      case WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST: return LoadFailure::Other;
      default: return LoadFailure::Unreachable;
    }
  }
  if (error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_DOWNLOAD_ERROR ||
      error->domain == WEBKIT_PLUGIN_ERROR)
    return std::nullopt;
  if (error->domain == G_RESOLVER_ERROR) return LoadFailure::UnknownHost;
  if (error->domain == G_TLS_ERROR) return LoadFailure::Certificate;
  if (error->domain == G_IO_ERROR) {
    if (error->code == G_IO_ERROR_CANCELLED) return std::nullopt;
    return LoadFailure::Unreachable;
  }
  // An error of a domain not named above still gets a page.
  return LoadFailure::Other;
}

}  // namespace orlith::gtk
