#pragma once

#include <QString>

// The fixed texts of the information and help pages.
QString overview_text();
QString questions_text();
QString usage_text();
