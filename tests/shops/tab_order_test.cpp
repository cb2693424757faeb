#include "app/program_wiring.h"
#include "history/history_page.h"
#include "rules/rules_page.h"
#include "tests/shops/three_shops_fixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <cstdio>

namespace {

class TabOrderTest : public ::testing::Test, public ThreeShopsFixture
{
};

TEST_F(TabOrderTest, Probe)
{
    HistoryPage& history_page = wire_history(window(), history());
    RulesPage& rules = wire_rules(window(), history());
    wire_shop_list(window(), roster(), rules, history_page);
    window().show();
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    QWidget* w = &window();
    for (int i = 0; i < 200; ++i) {
        w = w->nextInFocusChain();
        std::printf("chain %s %s pol=%d vis=%d en=%d proxy=%d\n", w->metaObject()->className(),
                    w->objectName().toUtf8().constData(), int(w->focusPolicy()),
                    w->isVisibleTo(&window()), w->isEnabled(), w->focusProxy() != nullptr);
        if (w == &window())
            break;
    }
    QObject::connect(qApp, &QApplication::focusChanged, [](QWidget* from, QWidget* to) {
        std::printf("focus %s -> %s\n", from ? from->objectName().toUtf8().constData() : "-",
                    to ? to->objectName().toUtf8().constData() : "-");
    });
    for (int i = 0; i < 3; ++i) {
        QWidget* f = QApplication::focusWidget();
        std::printf("%d %s %s\n", i, f ? f->metaObject()->className() : "-",
                    f ? f->objectName().toUtf8().constData() : "-");
        std::printf("window focus %s\n", window().focusWidget() ? window().focusWidget()->objectName().toUtf8().constData() : "null");
        struct Peek : QWidget { using QWidget::focusNextPrevChild; };
        std::printf("fnpc %d\n", static_cast<Peek*>(static_cast<QWidget*>(&window()))->focusNextPrevChild(true));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        const bool handled = QApplication::sendEvent(f, &press);
        std::printf("handled %d accepted %d\n", handled, press.isAccepted());
    }
}

} // namespace
