#pragma once
// Notices across the top of a page, as a browser shows them: a download's progress and end, a
// page that was loaded again, a site asking for a permission. Each is a bar with a text, at
// most one progress bar, buttons for its actions and, when it may be dismissed, a close button.
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orlith::gtk {

struct NoticeAction {
  std::string label;
  std::function<void()> run;
  bool closes = true;  // the notice goes once the action ran
};

// One notice on screen. Dropping the handle leaves the notice where it is; every call on a
// notice the user closed, or whose page went, does nothing.
class PageNotice {
 public:
  void set_text(const std::string& text);
  // A fraction from 0 to 1 shows a progress bar; none hides it.
  void set_progress(std::optional<double> fraction);
  void set_actions(std::vector<NoticeAction> actions);
  void set_kind(GtkMessageType kind);
  void close();
  bool is_open() const { return m_bar != nullptr; }
  // Runs once when the notice goes without one of its closing actions (the close button, the
  // page gone).
  void on_dismissed(std::function<void()> dismissed) { m_dismissed = std::move(dismissed); }

 private:
  friend class PageNotices;
  static void on_response(GtkInfoBar*, gint response, gpointer self);
  static void on_bar_destroyed(GtkWidget*, gpointer self);
  void close_and_give_back_focus();

  GtkWidget* m_bar = nullptr;
  GtkWidget* m_label = nullptr;
  GtkWidget* m_progress = nullptr;
  GtkWidget* m_buttons = nullptr;
  // Where the keyboard goes back to once the user answered (the page); null once it is gone.
  GtkWidget* m_return_focus = nullptr;
  std::vector<NoticeAction> m_actions;
  std::function<void()> m_dismissed;
};

// The notices of one page, stacked in `area` (a vertical box) newest last. The keyboard goes
// back to `page` when the user answers one.
class PageNotices {
 public:
  PageNotices(GtkWidget* area, GtkWidget* page) : m_area(area), m_page(page) {}
  std::shared_ptr<PageNotice> show(const std::string& text, GtkMessageType kind,
                                   std::vector<NoticeAction> actions = {}, bool closable = true);
  // The notices' texts, newest last: what the page shows above it.
  std::vector<std::string> texts() const;

 private:
  GtkWidget* m_area;
  GtkWidget* m_page;
};

}  // namespace orlith::gtk
