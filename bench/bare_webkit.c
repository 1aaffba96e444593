/* The baseline of the start-up and memory benchmark and of the bridge round-trip benchmark: the least a GTK 3
 * program needs to show one page in a WebKitGTK web view, in a window of the shell's size. Usage:
 * bare_webkit <url> [--handler]; with --handler the web view also has one script message handler with reply,
 * window.webkit.messageHandlers.bench, that answers every message at once with a short text. */
#include <string.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static gboolean on_message(WebKitUserContentManager *manager, JSCValue *value, WebKitScriptMessageReply *reply,
                           gpointer data)
{
    (void)manager;
    (void)data;
    JSCValue *answer = jsc_value_new_string(jsc_value_get_context(value), "Lanternwell");
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
}

static gboolean on_delete(GtkWidget *widget, GdkEvent *event, gpointer data)
{
    (void)widget;
    (void)event;
    (void)data;
    gtk_main_quit();
    return FALSE;
}

int main(int argc, char **argv)
{
    gtk_init(&argc, &argv);
    const gboolean handler = argc == 3 && strcmp(argv[2], "--handler") == 0;
    if (argc != 2 && !handler) {
        g_printerr("usage: %s <url> [--handler]\n", argv[0]);
        return 2;
    }
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1400, 900);
    GtkWidget *view = webkit_web_view_new();
    if (handler) {
        WebKitUserContentManager *content = webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(view));
        webkit_user_content_manager_register_script_message_handler_with_reply(content, "bench", NULL);
        g_signal_connect(content, "script-message-with-reply-received::bench", G_CALLBACK(on_message), NULL);
    }
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), NULL);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
