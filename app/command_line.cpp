/*
 * Reads the arguments in two passes that share one option table. The first works on raw argv
 * before any application object exists and answers only version and help, ignoring parse errors.
 * The second works on what the application object has left over, so there an unknown option is a
 * real error and stops the start.
 */
#include "app/command_line.h"

#include "ui/autostart_entry.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

namespace {

const QCommandLineOption kHelp({QStringLiteral("h"), QStringLiteral("help")},
                               QStringLiteral("显示命令行选项并退出。"));
const QCommandLineOption kVersion({QStringLiteral("v"), QStringLiteral("version")},
                                  QStringLiteral("显示版本号并退出。"));
const QCommandLineOption kMinimized(minimized_option(),
                                    QStringLiteral("启动时隐藏在托盘中（桌面没有托盘时最小化）；"
                                                   "开机自动启动时使用。"));

void describe_options(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral("青禾助手：给店铺访客自动发放优惠券。"));
    parser.addOptions({kHelp, kVersion, kMinimized});
}

void print(std::FILE* stream, const QString& text)
{
    // The temporary byte array lives until the whole expression ends, so the pointer stays valid
    // during the call.
    std::fputs(text.toLocal8Bit().constData(), stream);
}

} // namespace

std::optional<int> answer_command_line(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    describe_options(parser);
    // Qt's own options are unknown here; the application object takes them later.
    parser.parse(arguments);
    // Tested before help, so -v and -h together print only the version.
    if (parser.isSet(kVersion)) {
        print(stdout, QStringLiteral("qinghe %1\n").arg(QStringLiteral(QINGHE_VERSION)));
        return 0;
    }
    if (!parser.isSet(kHelp))
        return std::nullopt;
    // The usage line names the program as it was started, which the parser takes from an
    // application object; one without a window system does.
    const QCoreApplication application(argc, argv);
    print(stdout, parser.helpText());
    return 0;
}

std::optional<StartOptions> read_start_options()
{
    QCommandLineParser parser;
    describe_options(parser);
    // parse() reports failure to the caller, whereas process() would end the program itself.
    if (!parser.parse(QCoreApplication::arguments())) {
        print(stderr, parser.errorText() + QStringLiteral("\n"));
        return std::nullopt;
    }
    return StartOptions{parser.isSet(kMinimized)};
}
