#pragma once

// Installs Qt's own Chinese translations on the application, so that standard buttons and
// dialogs speak the window's language. Returns false when they are not installed.
bool load_chinese_translations();
