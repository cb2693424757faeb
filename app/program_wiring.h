#pragma once

class MainWindow;

// Connects the main window's controls to the parts of the program that handle them: the coupon
// buttons and the run controls. Start-up calls it, and so do tests that drive the whole program.
void wire_main_window(MainWindow& window);

// Lets the window thread handle its waiting events; registered as the program's process_events.
void handle_window_events();
