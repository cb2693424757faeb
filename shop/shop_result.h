#pragma once

#include "shop/shop_failure.h"

#include <utility>
#include <variant>

// What a shop operation came back with: its value, or the failure that left it without one.
template <typename T> class ShopResult
{
  public:
    ShopResult(T value) : m_outcome(std::in_place_index<0>, std::move(value)) {}
    ShopResult(ShopFailure failure) : m_outcome(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return m_outcome.index() == 0; }
    explicit operator bool() const { return ok(); }
    // Only when ok(); a failed result has no value.
    const T& value() const& { return std::get<0>(m_outcome); }
    T& value() & { return std::get<0>(m_outcome); }
    T&& value() && { return std::get<0>(std::move(m_outcome)); }
    const T& operator*() const& { return value(); }
    const T* operator->() const { return &value(); }
    // Only when !ok().
    const ShopFailure& failure() const { return std::get<1>(m_outcome); }

  private:
    std::variant<T, ShopFailure> m_outcome;
};
