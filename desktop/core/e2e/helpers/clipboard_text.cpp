// Prints the text on the display's clipboard (CLIPBOARD, not the primary
// selection), for the end-to-end tests; prints nothing when it holds none.
//   vamu_clipboard_text
#include <gtk/gtk.h>

#include <cstdio>

int main(int argc, char** argv) {
  gdk_set_allowed_backends("x11");
  gtk_init(&argc, &argv);
  gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  if (text != nullptr) std::fputs(text, stdout);
  g_free(text);
  return 0;
}
