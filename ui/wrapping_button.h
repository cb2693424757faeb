#pragma once

#include <QPushButton>

// A push button whose caption wraps onto further lines when it is wider than the button, as a
// long caption on a small button needs.
class WrappingButton final : public QPushButton
{
    Q_OBJECT

  public:
    using QPushButton::QPushButton;

  protected:
    void paintEvent(QPaintEvent* event) override;
};
