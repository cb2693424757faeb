#pragma once

#include <QComboBox>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A shop as the 发券记录 page offers it: its key in the records and the name the seller gave it.
struct OfferedShop
{
    QString key;
    QString name;

    bool operator==(const OfferedShop&) const = default;
};

// The 发券记录 page's choice of shop: 全部店铺 first, then the program's shops by name in their
// order, then the other shops that have records (a removed shop's, or the accounts of a file whose
// records did not say their shop) by their key in alphabetical order. The choice goes by the
// shop's key, so a renamed shop stays chosen and keeps its records; the seller's choice stays while
// its shop is listed; once it is gone, the choice goes back to 全部店铺. A change of the list never
// signals a change of the choice.
class ShopChoice final : public QComboBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShopChoice)

  public:
    explicit ShopChoice(QWidget* parent = nullptr);

    // The chosen shop's key; none for 全部店铺.
    std::optional<QString> shop() const;
    // The program's shops. True when the choice went back to 全部店铺.
    bool set_program_shops(const QList<OfferedShop>& shops);
    // The keys of the shops that have records. True when the choice went back to 全部店铺.
    bool set_recorded_shops(const QStringList& keys);

  private:
    bool list_shops();

    QList<OfferedShop> m_program_shops;
    QStringList m_recorded_shops;
    // The shops listed after 全部店铺, in order.
    QList<OfferedShop> m_listed;
};
