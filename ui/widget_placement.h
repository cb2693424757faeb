#pragma once

#include <QGroupBox>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <type_traits>

// Creates a control of a window at its place, named with its control name.
template <class Widget> Widget* place(QWidget* parent, const char* name, QRect geometry)
{
    auto* widget = new Widget(parent);
    widget->setObjectName(QString::fromUtf8(name));
    widget->setGeometry(geometry);
    return widget;
}

// The same for a control with a text: a group box's title, otherwise its text.
template <class Widget>
Widget* place(QWidget* parent, const char* name, QRect geometry, const QString& text)
{
    auto* widget = place<Widget>(parent, name, geometry);
    if constexpr (std::is_base_of_v<QGroupBox, Widget>)
        widget->setTitle(text);
    else
        widget->setText(text);
    return widget;
}

// A timer of a window, named with its control name; it starts stopped.
inline QTimer* place_timer(QObject* parent, const char* name)
{
    auto* timer = new QTimer(parent);
    timer->setObjectName(QString::fromUtf8(name));
    return timer;
}
