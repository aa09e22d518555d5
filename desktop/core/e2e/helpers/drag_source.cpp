// A drag source for the end-to-end tests: a small window at the position
// given that, when dragged, offers the files given as a text/uri-list, or
// the words given as plain text only; it ends after one drag.
//   vamu_drag_source X Y files FILE...
//   vamu_drag_source X Y text WORDS
// With VAMU_DRAG_STATUS naming a file, it appends a line to it as the drag
// goes: "begun" once the drag has begun, "accepted" once a target has taken
// the offer under the pointer, "ended" at its end, so that a test moves on
// when each has happened rather than after a guessed pause.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> uris;
std::string text;
const char* status_file = nullptr;
bool accepted = false;

void tell(const char* what) {
  if (status_file == nullptr) return;
  if (std::FILE* out = std::fopen(status_file, "a")) {
    std::fprintf(out, "%s\n", what);
    std::fclose(out);
  }
}

// The target's answer reaches the drag's context; it is looked at every
// 20 ms until some target takes the offer.
gboolean look_for_a_taker(gpointer data) {
  auto* context = static_cast<GdkDragContext*>(data);
  if (accepted) return G_SOURCE_REMOVE;
  if (gdk_drag_context_get_selected_action(context) != 0) {
    accepted = true;
    tell("accepted");
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

void on_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer) {
  if (!text.empty()) {
    gtk_selection_data_set_text(data, text.c_str(), -1);
    return;
  }
  std::vector<gchar*> list;
  for (auto& uri : uris) list.push_back(uri.data());
  list.push_back(nullptr);
  gtk_selection_data_set_uris(data, list.data());
}

}  // namespace

int main(int argc, char** argv) {
  status_file = std::getenv("VAMU_DRAG_STATUS");
  gdk_set_allowed_backends("x11");
  gtk_init(&argc, &argv);
  if (argc < 5) return 2;
  const bool files = std::string(argv[3]) == "files";
  if (!files) text = argv[4];
  for (int i = 4; files && i < argc; ++i) {
    gchar* uri = g_filename_to_uri(argv[i], nullptr, nullptr);
    if (uri != nullptr) uris.emplace_back(uri);
    g_free(uri);
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 160, 120);
  gtk_window_move(GTK_WINDOW(window), std::atoi(argv[1]), std::atoi(argv[2]));
  GtkWidget* box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(box), gtk_label_new("files"));
  gtk_container_add(GTK_CONTAINER(window), box);
  static const GtkTargetEntry file_list{const_cast<gchar*>("text/uri-list"), 0, 0};
  static const GtkTargetEntry plain{const_cast<gchar*>("text/plain"), 0, 0};
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, files ? &file_list : &plain, 1, GDK_ACTION_COPY);
  g_signal_connect(box, "drag-data-get", G_CALLBACK(on_data_get), nullptr);
  g_signal_connect(box, "drag-begin", G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, gpointer) {
                     tell("begun");
                     g_timeout_add_full(G_PRIORITY_DEFAULT, 20, look_for_a_taker, g_object_ref(context),
                                        g_object_unref);
                   }),
                   nullptr);
  g_signal_connect(box, "drag-end", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer) {
                     tell("ended");
                     gtk_main_quit();
                   }),
                   nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
