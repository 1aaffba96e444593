// The log page interface injected by the web-view host; its content is provided with the host.
