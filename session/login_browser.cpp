#include "session/login_browser.h"

#include "browser/devtools_pipe.h"
#include "browser/login_browser_arguments.h"
#include "engine/window_awaits.h"
#include "session/devtools_connection.h"
#include "session/protocol_cookies.h"

#include <QByteArray>
#include <QJsonArray>
#include <QPointer>
#include <chrono>
#include <functional>
#include <mutex>

namespace {

constexpr int kPageWidth = 1226;
constexpr int kPageHeight = 500;

// How long the browser may take to end by itself once asked; then it is ended.
constexpr std::chrono::milliseconds kEndGrace{3000};
// At the program's very end, less: its cookies are the program's already.
constexpr std::chrono::milliseconds kLastEndGrace{1000};

// The browser's end, for a thread of its own: the pipe lives until it is over.
std::function<bool()> end_pipe(std::shared_ptr<DevToolsPipe> pipe)
{
    return [pipe = std::move(pipe)] {
        pipe->end(kEndGrace);
        return true;
    };
}

QString page_user_agent(const QString& browser_agent)
{
    // The page is shown to the seller as their browser would show it: the headless mode is the
    // program's business, not the marketplace's.
    QString agent = browser_agent;
    return agent.replace(QStringLiteral("HeadlessChrome/"), QStringLiteral("Chrome/"));
}

} // namespace

// What the pipe's reader thread hands to the window thread: the browser's messages and the end of
// its pipe, posted to the browser object while it lives.
struct LoginBrowser::Mailbox
{
    std::mutex lock;
    LoginBrowser* browser = nullptr;

    template <typename Call> void post(Call call)
    {
        const std::scoped_lock guard(lock);
        if (browser)
            QMetaObject::invokeMethod(
                browser, [target = browser, call = std::move(call)] { call(target); },
                Qt::QueuedConnection);
    }
};

LoginBrowser::LoginBrowser(QString user_data_directory, QObject* parent)
    : QObject(parent), m_user_data_directory(std::move(user_data_directory)),
      m_mailbox(std::make_shared<Mailbox>())
{
    m_mailbox->browser = this;
}

LoginBrowser::~LoginBrowser()
{
    {
        const std::scoped_lock guard(m_mailbox->lock);
        m_mailbox->browser = nullptr;
    }
    // A close under way ends the browser on its own thread, which holds the pipe until then.
    if (m_pipe && !m_closing)
        m_pipe->end(std::chrono::milliseconds(0));
}

bool LoginBrowser::running() const
{
    return m_pipe && !m_connection->is_closed();
}

qint64 LoginBrowser::process_id() const
{
    return running() ? m_pipe->process_id() : 0;
}

Task<bool> LoginBrowser::open(std::string program, std::vector<StoredCookie> cookies,
                              QString address, bool drawn)
{
    if (m_pipe)
        co_return running();
    if (!start_process(program))
        co_return false;
    // The shop's cookies are the program's: the browser's own from an earlier run give way.
    DevToolsReply cleared = co_await m_connection->call(QStringLiteral("Storage.clearCookies"));
    if (cleared.ok() && !cookies.empty()) {
        QJsonObject given;
        given.insert(QStringLiteral("cookies"), cookies_to_protocol(cookies));
        cleared = co_await m_connection->call(QStringLiteral("Storage.setCookies"), given);
    }
    if (!cleared.ok() || !co_await attach_page(std::move(address), drawn)) {
        co_await close();
        co_return false;
    }
    co_return true;
}

bool LoginBrowser::start_process(const std::string& program)
{
    LoginBrowserStart start;
    start.user_data_directory = m_user_data_directory.toStdString();
    const std::shared_ptr<Mailbox> mailbox = m_mailbox;
    std::unique_ptr<DevToolsPipe> pipe = DevToolsPipe::start(
        program, login_browser_arguments(start),
        [mailbox](std::string message) {
            mailbox->post([message = std::move(message)](LoginBrowser* browser) {
                browser->m_connection->receive(message);
            });
        },
        [mailbox] { mailbox->post([](LoginBrowser* browser) { browser->on_pipe_closed(); }); },
        nullptr);
    if (!pipe)
        return false;
    m_pipe = std::move(pipe);
    m_connection = new DevToolsConnection(
        [pipe = std::weak_ptr<DevToolsPipe>(m_pipe)](std::string message) {
            if (const auto open = pipe.lock())
                open->send(std::move(message));
        },
        this);
    connect(m_connection, &DevToolsConnection::event, this, &LoginBrowser::on_event);
    return true;
}

Task<bool> LoginBrowser::attach_page(QString address, bool drawn)
{
    const DevToolsReply version = co_await m_connection->call(QStringLiteral("Browser.getVersion"));
    const DevToolsReply targets = co_await m_connection->call(QStringLiteral("Target.getTargets"));
    if (!version.ok() || !targets.ok())
        co_return false;
    for (const QJsonValue& listed : targets.result.value(QStringLiteral("targetInfos")).toArray()) {
        const QJsonObject info = listed.toObject();
        if (info.value(QStringLiteral("type")).toString() == QStringLiteral("page")) {
            m_page_frame = info.value(QStringLiteral("targetId")).toString();
            break;
        }
    }
    if (m_page_frame.isEmpty())
        co_return false;
    QJsonObject target;
    target.insert(QStringLiteral("targetId"), m_page_frame);
    target.insert(QStringLiteral("flatten"), true);
    const DevToolsReply attached =
        co_await m_connection->call(QStringLiteral("Target.attachToTarget"), target);
    m_page_session = attached.result.value(QStringLiteral("sessionId")).toString();
    if (!attached.ok() || m_page_session.isEmpty())
        co_return false;
    // Only the page's own domain and the input: no script of ours runs in it.
    page_command(QStringLiteral("Emulation.setUserAgentOverride"),
                 {{QStringLiteral("userAgent"),
                   page_user_agent(version.result.value(QStringLiteral("userAgent")).toString())}});
    // The page is as large as the browser's window, whatever room the headless window leaves it.
    page_command(QStringLiteral("Emulation.setDeviceMetricsOverride"),
                 {{QStringLiteral("width"), kPageWidth},
                  {QStringLiteral("height"), kPageHeight},
                  {QStringLiteral("deviceScaleFactor"), 1},
                  {QStringLiteral("mobile"), false}});
    const DevToolsReply enabled =
        co_await m_connection->call(QStringLiteral("Page.enable"), {}, m_page_session);
    if (!enabled.ok())
        co_return false;
    if (drawn)
        page_command(QStringLiteral("Page.startScreencast"),
                     {{QStringLiteral("format"), QStringLiteral("png")},
                      {QStringLiteral("everyNthFrame"), 1}});
    navigate(address);
    co_return true;
}

void LoginBrowser::page_command(const QString& method, const QJsonObject& params)
{
    if (m_connection && !m_page_session.isEmpty())
        m_connection->command(method, params, m_page_session);
}

void LoginBrowser::navigate(const QString& address)
{
    if (m_page_session.isEmpty())
        return;
    m_complete = false;
    m_busy = true;
    page_command(QStringLiteral("Page.navigate"), {{QStringLiteral("url"), address}});
}

void LoginBrowser::reload()
{
    if (m_page_session.isEmpty())
        return;
    m_complete = false;
    m_busy = true;
    page_command(QStringLiteral("Page.reload"));
}

Task<std::optional<std::vector<StoredCookie>>> LoginBrowser::cookies()
{
    if (!running())
        co_return std::nullopt;
    const DevToolsReply reply = co_await m_connection->call(QStringLiteral("Storage.getCookies"));
    if (!reply.ok())
        co_return std::nullopt;
    co_return cookies_from_protocol(reply.result.value(QStringLiteral("cookies")).toArray());
}

void LoginBrowser::dispatch_mouse(const QJsonObject& params)
{
    page_command(QStringLiteral("Input.dispatchMouseEvent"), params);
}

void LoginBrowser::dispatch_key(const QJsonObject& params)
{
    page_command(QStringLiteral("Input.dispatchKeyEvent"), params);
}

void LoginBrowser::insert_text(const QString& text)
{
    page_command(QStringLiteral("Input.insertText"), {{QStringLiteral("text"), text}});
}

void LoginBrowser::set_composition(const QString& text, int selection_start, int selection_end)
{
    page_command(QStringLiteral("Input.imeSetComposition"),
                 {{QStringLiteral("text"), text},
                  {QStringLiteral("selectionStart"), selection_start},
                  {QStringLiteral("selectionEnd"), selection_end}});
}

Task<> LoginBrowser::close()
{
    if (!m_pipe || m_closing)
        co_return;
    m_closing = true;
    m_connection->command(QStringLiteral("Browser.close"));
    co_await off_window_thread(end_pipe(m_pipe));
    m_closing = false;
    on_pipe_closed();
}

void LoginBrowser::close_now()
{
    if (!m_pipe || m_closing)
        return;
    m_connection->command(QStringLiteral("Browser.close"));
    m_pipe->end(kLastEndGrace);
    on_pipe_closed();
}

void LoginBrowser::on_pipe_closed()
{
    if (!m_connection || m_connection->is_closed())
        return;
    m_connection->close();
    m_page_session.clear();
    m_complete = false;
    m_busy = false;
}

void LoginBrowser::on_event(const QString& session, const QString& method,
                            const QJsonObject& params)
{
    if (session != m_page_session)
        return;
    const bool main_frame = params.value(QStringLiteral("frameId")).toString() == m_page_frame;
    if (method == QStringLiteral("Page.screencastFrame")) {
        page_command(QStringLiteral("Page.screencastFrameAck"),
                     {{QStringLiteral("sessionId"), params.value(QStringLiteral("sessionId"))}});
        const QImage image = QImage::fromData(
            QByteArray::fromBase64(params.value(QStringLiteral("data")).toString().toLatin1()));
        if (!image.isNull())
            emit frame(image);
    } else if (method == QStringLiteral("Page.frameStartedLoading") && main_frame) {
        m_complete = false;
        m_busy = true;
    } else if (method == QStringLiteral("Page.loadEventFired")) {
        m_complete = true;
    } else if (method == QStringLiteral("Page.frameStoppedLoading") && main_frame) {
        m_busy = false;
    }
}
