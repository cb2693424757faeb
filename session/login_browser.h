#pragma once

#include "engine/task.h"
#include "session/cookie_jar.h"

#include <QImage>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class DevToolsConnection;
class DevToolsPipe;

// One run of the seller's own browser for a shop: started headless on the shop's user-data
// folder, driven over the DevTools protocol on a pipe, with one page. Nothing but the page and the
// browser's own cookie store is touched: no script runs in the page on the program's behalf, and
// the cookies travel through the browser's Storage domain. Window thread only.
class LoginBrowser final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginBrowser)

  public:
    explicit LoginBrowser(QString user_data_directory, QObject* parent = nullptr);
    // Ends a browser that still runs, waiting for it a moment at most.
    ~LoginBrowser() override;

    // Starts the browser at `program`, gives it `cookies` in place of any it kept, and opens
    // `address` in its page, whose frames are drawn while `drawn` holds. False when the browser
    // could not be started or did not answer; it then runs no more.
    Task<bool> open(std::string program, std::vector<StoredCookie> cookies, QString address,
                    bool drawn);
    bool running() const;

    void navigate(const QString& address);
    void reload();
    // The page's document has loaded completely, and whether a load is under way.
    bool is_complete() const { return m_complete; }
    bool is_busy() const { return m_busy; }

    // Every cookie the browser holds; none once it has ended or when it did not answer.
    Task<std::optional<std::vector<StoredCookie>>> cookies();

    // The seller's input, in the page's own coordinates; see Input.dispatchMouseEvent and
    // Input.dispatchKeyEvent for the parameters.
    void dispatch_mouse(const QJsonObject& params);
    void dispatch_key(const QJsonObject& params);
    void insert_text(const QString& text);
    void set_composition(const QString& text, int selection_start, int selection_end);

    // Asks the browser to end and waits for it off the window thread.
    Task<> close();
    // The same on the calling thread, for the program's last moments.
    void close_now();

    // The operating system's number of the browser's process, 0 when none runs.
    qint64 process_id() const;

  signals:
    // A frame of the page, as the browser drew it.
    void frame(const QImage& image);

  private:
    void on_event(const QString& session, const QString& method, const QJsonObject& params);
    void on_pipe_closed();
    bool start_process(const std::string& program);
    Task<bool> attach_page(QString address, bool drawn);
    void page_command(const QString& method, const QJsonObject& params = {});

    struct Mailbox;

    const QString m_user_data_directory;
    std::shared_ptr<Mailbox> m_mailbox;
    std::shared_ptr<DevToolsPipe> m_pipe;
    bool m_closing = false;
    DevToolsConnection* m_connection = nullptr;
    QString m_page_session;
    QString m_page_frame;
    bool m_complete = false;
    bool m_busy = false;
};
