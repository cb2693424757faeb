#pragma once

#include <QComboBox>
#include <QString>
#include <QStringList>
#include <optional>

// The 发券记录 page's choice of shop: 全部店铺 first, then the program's shops in their order, then
// the other accounts that have records (a removed shop's, an earlier login's) in alphabetical
// order. The seller's choice stays while its account is listed; once it is gone, the choice goes
// back to 全部店铺. A change of the list never signals a change of the choice.
class ShopChoice final : public QComboBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShopChoice)

  public:
    explicit ShopChoice(QWidget* parent = nullptr);

    // The chosen shop's account; none for 全部店铺.
    std::optional<QString> account() const;
    // The program's shops, by their accounts. True when the choice went back to 全部店铺.
    bool set_program_accounts(const QStringList& accounts);
    // The accounts that have records. True when the choice went back to 全部店铺.
    bool set_recorded_accounts(const QStringList& accounts);

  private:
    bool list_accounts();

    QStringList m_program_accounts;
    QStringList m_recorded_accounts;
    // The accounts listed after 全部店铺, in order.
    QStringList m_listed;
};
