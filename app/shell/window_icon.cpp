#include "shell/window_icon.hpp"

#include <gtk/gtk.h>

namespace korvelin::shell {

void set_default_window_icon() {
    const std::span<const unsigned char, kWindowIconBytes> bitmap = window_icon_rgba();
    // The bytes are static: the pixbuf borrows them and frees nothing.
    GdkPixbuf* icon = gdk_pixbuf_new_from_data(bitmap.data(), GDK_COLORSPACE_RGB, TRUE, 8, kWindowIconSize,
                                               kWindowIconSize, kWindowIconSize * 4, nullptr, nullptr);
    gtk_window_set_default_icon(icon);
    g_object_unref(icon);
}

}  // namespace korvelin::shell
