#include "desktop/core/shell/window/window_icon.h"

#include <gtk/gtk.h>

#include "desktop/resources/icon/program_icon.h"

namespace desktop::shell {

void use_program_icon() {
  GList* pictures = nullptr;
  for (const resources::IconPicture& picture : resources::program_icon()) {
    // The pixels are the program's own, read-only for its whole life: the
    // pixbuf borrows them.
    GBytes* bytes = g_bytes_new_static(picture.rgba.data(), picture.rgba.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, picture.size,
                                                  picture.size, picture.size * 4);
    g_bytes_unref(bytes);
    pictures = g_list_append(pictures, pixbuf);
  }
  gtk_window_set_default_icon_list(pictures);
  g_list_free_full(pictures, g_object_unref);
}

}  // namespace desktop::shell
