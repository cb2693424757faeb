#pragma once

#include "sending/operation_controls.h"

#include <QObject>

class MainWindow;

// Decides when send cycles run and lets the seller start, pause, resume and stop them: the
// auto-send button, the countdown, the frequency box and the pause and stop buttons.
class RunControls final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RunControls)

  public:
    explicit RunControls(MainWindow& window);

    void auto_send();
    void countdown_tick();
    void frequency_changed();
    void pause_or_resume();
    void stop();

  private:
    MainWindow& m_window;
    OperationControls m_controls;
};
