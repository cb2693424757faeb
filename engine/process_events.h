#pragma once

// Lets the window thread handle its waiting events and returns. The application registers the
// handler that does this; without one, process_events does nothing.
void process_events();
void set_process_events_handler(void (*handler)());
