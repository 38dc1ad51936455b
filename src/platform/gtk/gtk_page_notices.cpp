/*
 * Builds each notice as a GtkInfoBar in the page's area and binds the notice's life to that bar:
 * the bar's object data holds a shared pointer to the notice, so a caller may drop its handle
 * while the signal handlers go on using a plain pointer. Button response ids are indexes into
 * m_actions, which on_response turns back into the action to run. Closing comes down to destroying
 * the bar, and its "destroy" handler clears the widget pointers and runs the dismissal callback if
 * one is still set.
 */
#include "platform/gtk/gtk_page_notices.hpp"

namespace orlith::gtk {
namespace {

constexpr const char* kNoticeKey = "orlith-notice";

}  // namespace

std::shared_ptr<PageNotice> PageNotices::show(const std::string& text, GtkMessageType kind,
                                              std::vector<NoticeAction> actions, bool closable) {
  auto notice = std::make_shared<PageNotice>();
  GtkWidget* bar = gtk_info_bar_new();
  notice->m_bar = bar;
  gtk_info_bar_set_show_close_button(GTK_INFO_BAR(bar), closable);
  GtkWidget* content = gtk_info_bar_get_content_area(GTK_INFO_BAR(bar));
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
  gtk_widget_set_valign(column, GTK_ALIGN_CENTER);
  notice->m_label = gtk_label_new(text.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(notice->m_label), TRUE);
  gtk_label_set_xalign(GTK_LABEL(notice->m_label), 0);
  gtk_label_set_selectable(GTK_LABEL(notice->m_label), TRUE);
  notice->m_progress = gtk_progress_bar_new();
  gtk_box_pack_start(GTK_BOX(column), notice->m_label, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), notice->m_progress, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(content), column, TRUE, TRUE, 0);
  notice->m_buttons = gtk_info_bar_get_action_area(GTK_INFO_BAR(bar));
  notice->m_return_focus = m_page;
  // GObject writes null into m_return_focus when the page goes. It keeps the address of that
  // field, so on_bar_destroyed has to unregister it before the notice can be freed.
  g_object_add_weak_pointer(G_OBJECT(m_page), reinterpret_cast<gpointer*>(&notice->m_return_focus));
  gtk_info_bar_set_message_type(GTK_INFO_BAR(bar), kind);
  // The bar keeps the notice alive as long as it is on screen.
  g_object_set_data_full(G_OBJECT(bar), kNoticeKey, new std::shared_ptr<PageNotice>(notice),
                         [](gpointer data) { delete static_cast<std::shared_ptr<PageNotice>*>(data); });
  // The plain pointer suffices because object data is released only when the bar is finalized,
  // after "destroy" was emitted.
  g_signal_connect(bar, "response", G_CALLBACK(PageNotice::on_response), notice.get());
  g_signal_connect(bar, "destroy", G_CALLBACK(PageNotice::on_bar_destroyed), notice.get());
  gtk_widget_show_all(bar);
  // gtk_widget_show_all has just shown the progress bar too; it stays hidden until set_progress
  // gets a fraction.
  gtk_widget_hide(notice->m_progress);
  notice->set_actions(std::move(actions));
  gtk_box_pack_start(GTK_BOX(m_area), bar, FALSE, FALSE, 0);
  return notice;
}

std::vector<std::string> PageNotices::texts() const {
  std::vector<std::string> texts;
  GList* children = gtk_container_get_children(GTK_CONTAINER(m_area));
  for (GList* child = children; child; child = child->next) {
    // A child of the area without this key yields null and is skipped.
    auto* held = static_cast<std::shared_ptr<PageNotice>*>(g_object_get_data(G_OBJECT(child->data), kNoticeKey));
    if (held && (*held)->m_label) texts.emplace_back(gtk_label_get_text(GTK_LABEL((*held)->m_label)));
  }
  // Frees the list alone; the widgets still belong to the area.
  g_list_free(children);
  return texts;
}

void PageNotice::set_text(const std::string& text) {
  if (m_label) gtk_label_set_text(GTK_LABEL(m_label), text.c_str());
}

void PageNotice::set_progress(std::optional<double> fraction) {
  if (!m_progress) return;
  if (!fraction) return gtk_widget_hide(m_progress);
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(m_progress), *fraction);
  gtk_widget_show(m_progress);
}

void PageNotice::set_kind(GtkMessageType kind) {
  if (m_bar) gtk_info_bar_set_message_type(GTK_INFO_BAR(m_bar), kind);
}

void PageNotice::set_actions(std::vector<NoticeAction> actions) {
  if (!m_bar) return;
  // The list is a copy, so destroying the buttons while walking it does not disturb the walk.
  GList* old = gtk_container_get_children(GTK_CONTAINER(m_buttons));
  for (GList* child = old; child; child = child->next) gtk_widget_destroy(GTK_WIDGET(child->data));
  g_list_free(old);
  m_actions = std::move(actions);
  // The index serves as the response id: two actions get 0 and 1. GTK's own ids, such as
  // GTK_RESPONSE_CLOSE, are negative and cannot collide with them.
  for (std::size_t i = 0; i < m_actions.size(); ++i)
    gtk_info_bar_add_button(GTK_INFO_BAR(m_bar), m_actions[i].label.c_str(), static_cast<gint>(i));
}

void PageNotice::close() {
  // Cleared before the bar is destroyed, since on_bar_destroyed would otherwise report this close
  // as a dismissal.
  m_dismissed = nullptr;
  if (m_bar) gtk_widget_destroy(m_bar);
}

void PageNotice::on_response(GtkInfoBar* bar, gint response, gpointer data) {
  auto* self = static_cast<PageNotice*>(data);
  // An action may take the page, and the bar with it, away: the notice lives to the end here.
  auto* held = static_cast<std::shared_ptr<PageNotice>*>(g_object_get_data(G_OBJECT(bar), kNoticeKey));
  const std::shared_ptr<PageNotice> keep = held ? *held : nullptr;
  if (response >= 0 && static_cast<std::size_t>(response) < self->m_actions.size()) {
    // The action may replace the actions (and so this one): it runs from a copy.
    NoticeAction action = self->m_actions[static_cast<std::size_t>(response)];
    // Dropped before the action runs, because the action may itself destroy the bar and that must
    // not count as a dismissal.
    if (action.closes) self->m_dismissed = nullptr;
    if (action.run) action.run();
    if (action.closes) self->close_and_give_back_focus();
    return;
  }
  // m_dismissed is left set here, so the close button does run it.
  if (response == GTK_RESPONSE_CLOSE) self->close_and_give_back_focus();
}

void PageNotice::close_and_give_back_focus() {
  if (!m_bar) return;
  // Copied first: destroying the bar sets m_return_focus to null.
  GtkWidget* page = m_return_focus;
  gtk_widget_destroy(m_bar);
  if (page) gtk_widget_grab_focus(page);
}

void PageNotice::on_bar_destroyed(GtkWidget*, gpointer data) {
  auto* self = static_cast<PageNotice*>(data);
  // Null means the page went first and the weak pointer has already cleared itself.
  if (self->m_return_focus)
    g_object_remove_weak_pointer(G_OBJECT(self->m_return_focus), reinterpret_cast<gpointer*>(&self->m_return_focus));
  self->m_return_focus = nullptr;
  self->m_bar = self->m_label = self->m_progress = self->m_buttons = nullptr;
  // Emptied before the call, so a repeated "destroy" cannot run it twice; the callback already
  // sees a closed notice.
  if (auto dismissed = std::exchange(self->m_dismissed, nullptr)) dismissed();
}

}  // namespace orlith::gtk
