#include "ui/log_view_cap.h"

#include <QPlainTextEdit>

void cap_log_view(QPlainTextEdit& box, int lines)
{
    // One block more than the lines: the block after the last line end, where an open entry goes.
    box.setMaximumBlockCount(lines + 1);
}
