#include "app/application.h"

#include "app/global_state.h"
#include "app/main_window.h"
#include "app/settings_store.h"
#include "app/skins.h"

#include <QApplication>

int run_application(int argc, char** argv)
{
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qinghe"));
    set_shop_settings(read_shop_settings());

    apply_skin(28);
    MainWindow window;
    window.show();
    return QApplication::exec();
}
