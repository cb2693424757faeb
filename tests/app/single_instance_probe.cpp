#include "app/single_instance.h"

#include <QCoreApplication>
#include <cstdio>

// A program that claims to be the only one of the socket name it is given (argument 1; without
// one, the name the program itself takes) and says what happened on its standard output: "first"
// (then, once a later start asks, "asked to show", and it ends) or "handed over".
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qinghe"));
    QCoreApplication::setOrganizationName(QStringLiteral("qinghe"));
    if (argc > 2)
        return 2;
    SingleInstance instance(argc == 2 ? QString::fromLocal8Bit(argv[1])
                                      : SingleInstance::server_name_for_this_program());
    if (!instance.claim()) {
        std::puts("handed over");
        return 0;
    }
    QObject::connect(&instance, &SingleInstance::show_requested, [] {
        std::puts("asked to show");
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    std::puts("first");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
