#pragma once

#include <QObject>

class ShopRun;
struct OperationPage;

// The operation page as a view of a shop's run: it fills the visitor rows, the counts, the
// progress, the countdown, the frequency box and the coupon table from the run's signals and
// sets the buttons for its phase; a click or an edit calls the run.
class OperationView final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OperationView)

  public:
    // Shows `run` on the page as it stands now, and from then on; the page and the run must
    // outlive the view. Another view may show another run on the page once this one is gone.
    OperationView(const OperationPage& page, ShopRun& run, QObject* parent);

  private:
    void show_state() const;
    void show_countdown() const;
    void show_progress() const;
    void show_counts() const;
    void add_row(int index) const;
    void show_row_outcome(int index) const;

    const OperationPage& m_page;
    ShopRun& m_run;
};
