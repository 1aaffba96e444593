/*
 * Gives a window without decorations edges that resize it. add_resize_borders lays one invisible
 * event box over the overlay for each of the eight entries of BORDERS, aligned and sized to cover
 * one edge or corner. Each box stores its GdkWindowEdge as object data. on_press reads that data
 * to start the resize drag, and on_realize sets the box's resize cursor once the box has a GDK
 * window. on_state hides every box while the window is maximized or fullscreen and shows them
 * again otherwise.
 */
#include "platform/linux/window/resize_borders.hpp"

#include "platform/linux/common/glib_ptr.hpp"

namespace lanternwell::platform::gtk {
namespace {

// Edges get strips BORDER px thick; corners get squares of CORNER px on each side.
constexpr int BORDER = 5;   // px of an edge that resizes
constexpr int CORNER = 12;  // px of a corner square

struct Border {
    GdkWindowEdge edge;
    GtkAlign halign;
    GtkAlign valign;
    const char* cursor;
};

// Alignment encodes placement: FILL spans a whole side, while START or END pins the box to one
// end. A box with neither axis at FILL is a corner. The cursor strings are names looked up by
// gdk_cursor_new_from_name.
constexpr Border BORDERS[] = {
    {GDK_WINDOW_EDGE_NORTH, GTK_ALIGN_FILL, GTK_ALIGN_START, "n-resize"},
    {GDK_WINDOW_EDGE_SOUTH, GTK_ALIGN_FILL, GTK_ALIGN_END, "s-resize"},
    {GDK_WINDOW_EDGE_WEST, GTK_ALIGN_START, GTK_ALIGN_FILL, "w-resize"},
    {GDK_WINDOW_EDGE_EAST, GTK_ALIGN_END, GTK_ALIGN_FILL, "e-resize"},
    {GDK_WINDOW_EDGE_NORTH_WEST, GTK_ALIGN_START, GTK_ALIGN_START, "nw-resize"},
    {GDK_WINDOW_EDGE_NORTH_EAST, GTK_ALIGN_END, GTK_ALIGN_START, "ne-resize"},
    {GDK_WINDOW_EDGE_SOUTH_WEST, GTK_ALIGN_START, GTK_ALIGN_END, "sw-resize"},
    {GDK_WINDOW_EDGE_SOUTH_EAST, GTK_ALIGN_END, GTK_ALIGN_END, "se-resize"},
};

gboolean on_press(GtkWidget* box, GdkEventButton* event, gpointer window) {
    // Other buttons, and the double- and triple-press events GTK also sends, are left unhandled
    // and propagate on.
    if (event->button != GDK_BUTTON_PRIMARY || event->type != GDK_BUTTON_PRESS) return FALSE;
    // The key must match the one set in add_resize_borders, where the edge is stored as a
    // pointer-sized integer.
    const auto edge = static_cast<GdkWindowEdge>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(box), "lw-edge")));
    // The drag is given screen (root) coordinates, truncated to whole pixels.
    gtk_window_begin_resize_drag(GTK_WINDOW(window), edge, static_cast<gint>(event->button),
                                 static_cast<gint>(event->x_root), static_cast<gint>(event->y_root), event->time);
    return TRUE;
}

void on_realize(GtkWidget* box, gpointer cursor_name) {
    GdkWindow* input = gtk_widget_get_window(box);
    // Before realize the box has no GDK window. If the display does not know the cursor name, the
    // default cursor stays.
    if (!input) return;
    const GObjectPtr<GdkCursor> cursor(
        gdk_cursor_new_from_name(gtk_widget_get_display(box), static_cast<const char*>(cursor_name)));
    if (!cursor) return;
    gdk_window_set_cursor(input, cursor.get());
}

// A maximized window is not resized by its edges, and its borders would only take clicks from the page.
gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer box) {
    // Only these two states hide the borders; an iconified or tiled window keeps them.
    const bool filling = event->new_window_state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN);
    gtk_widget_set_visible(GTK_WIDGET(box), !filling);
    return FALSE;
}

}  // namespace

void add_resize_borders(GtkOverlay* overlay, GtkWindow* window) {
    for (const auto& border : BORDERS) {
        GtkWidget* box = gtk_event_box_new();
        gtk_event_box_set_visible_window(GTK_EVENT_BOX(box), FALSE);
        gtk_event_box_set_above_child(GTK_EVENT_BOX(box), TRUE);
        gtk_widget_set_halign(box, border.halign);
        gtk_widget_set_valign(box, border.valign);
        const bool corner = border.halign != GTK_ALIGN_FILL && border.valign != GTK_ALIGN_FILL;
        // A size of -1 leaves that dimension free, so a FILL axis stretches. For example, north
        // (FILL, START) gets -1 by 5, a 5 px strip along the top, and north-west gets a 12 by 12
        // square.
        const int width = corner ? CORNER : (border.halign == GTK_ALIGN_FILL ? -1 : BORDER);
        const int height = corner ? CORNER : (border.valign == GTK_ALIGN_FILL ? -1 : BORDER);
        gtk_widget_set_size_request(box, width, height);
        g_object_set_data(G_OBJECT(box), "lw-edge", GINT_TO_POINTER(border.edge));
        gtk_widget_add_events(box, GDK_BUTTON_PRESS_MASK);
        // The window passes unowned; the boxes live inside it.
        g_signal_connect(box, "button-press-event", G_CALLBACK(on_press), window);
        g_signal_connect(box, "realize", G_CALLBACK(on_realize), const_cast<char*>(border.cursor));
        // Bound to the box as its object, so this handler is disconnected once the box is gone,
        // even though the window keeps emitting the signal.
        g_signal_connect_object(window, "window-state-event", G_CALLBACK(on_state), box, GConnectFlags{});
        gtk_overlay_add_overlay(overlay, box);
    }
}

}  // namespace lanternwell::platform::gtk
