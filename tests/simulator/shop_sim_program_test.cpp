/*
 * Starts the shop-sim executable as a child process and checks what can be seen from outside it:
 * the text it prints, its exit status and its replies over HTTP. A test starts the program, reads
 * its output until the port line has come, connects to that port, logs in, and sends the login's
 * cookie with the calls that follow. The output read so far stays in one buffer, so text that came
 * along with the port line can still be searched later. The single-call helper starts a new
 * process for each request, so two such calls share no server state.
 */
#include "shop/response_parsers.h"
#include "simulator/sim_accounts.h"
#include "simulator/sim_names.h"
#include "text/url_coding.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves it to the program to declare this variable; handing it to posix_spawn gives the
// child the test's own environment.
extern char** environ;

namespace {

// shop-sim started with `options`, its standard output and error read through pipes; stopped
// with SIGTERM when the test is done with it.
class ShopSimProgram final
{
  public:
    // When the program cannot be started, the process id stays or becomes -1, which the destructor
    // takes as nothing to stop.
    explicit ShopSimProgram(const std::vector<std::string>& options)
    {
        int out[2];
        int err[2];
        if (pipe(out) != 0 || pipe(err) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child performs these actions in the order they are added: first its standard streams
        // become the write ends, then the read ends, which only the test uses, are closed.
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, err[0]);
        // Owns the characters that argv points into, so it must be complete before the first
        // pointer is taken and must live until the spawn call returns. The program's path comes
        // first, as argv[0].
        std::vector<std::string> words{SHOP_SIM_PATH};
        words.insert(words.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back(word.data());
        // The argument array has no length of its own; the null pointer marks its end.
        argv.push_back(nullptr);
        // posix_spawn returns an error number instead of setting errno, and the process id is
        // unspecified after a failure, hence the reset.
        if (posix_spawn(&m_pid, SHOP_SIM_PATH, &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The test must give up its own copies of the write ends. While one is open, the pipe has
        // no end of file, and reading up to the end would stop only at the ten-second limit of
        // read_some().
        close(out[1]);
        close(err[1]);
        m_out = out[0];
        m_err = err[0];
    }

    // Signals and then waits, so that no process or zombie is left behind for the next test. A
    // program that exit_status() has already waited for is left alone, because the system may have
    // given its process id to another process.
    ~ShopSimProgram()
    {
        if (m_pid > 0 && !m_exited) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        close(m_out);
        close(m_err);
    }

    // A copy would close the same descriptors and stop the same process a second time.
    ShopSimProgram(const ShopSimProgram&) = delete;
    ShopSimProgram& operator=(const ShopSimProgram&) = delete;

    // The port that the program names on its standard output; 0 when it names none in time.
    int port()
    {
        // Two waits, because a read may end in the middle of the number: after "\nport 81" the
        // rest "23\n" can still be on its way. The second search starts one past the match, since
        // the match itself begins with a line end.
        if (!wait_for_output("\nport ") || !wait_for_output("\n", m_output.find("\nport ") + 1))
            return 0;
        // The 6 is the length of "\nport ", so the conversion starts at the first digit and stops
        // at the line end that port() has waited for.
        return std::atoi(m_output.c_str() + m_output.find("\nport ") + 6);
    }

    // Whether the standard output comes to hold `text` after `from`, read as it arrives.
    bool wait_for_output(const std::string& text, std::size_t from = 0)
    {
        // Searches the collected text again after each read, so a text that arrives split over two
        // reads is found. The time limit holds for each read, not for the whole wait.
        while (m_output.find(text, from) == std::string::npos) {
            const std::string more = read_some(m_out);
            if (more.empty())
                return false;
            m_output += more;
        }
        return true;
    }

    // The standard output read so far.
    const std::string& output() const { return m_output; }

    // The exit status of a program that ends by itself, and what it wrote to standard error.
    int exit_status(std::string& error_text)
    {
        // Standard error is read to its end before the wait: a program that fills the pipe would
        // block in its write and never exit.
        for (std::string more = read_some(m_err); !more.empty(); more = read_some(m_err))
            error_text += more;
        int status = 0;
        waitpid(m_pid, &status, 0);
        // The process has been reaped; from here on the destructor must not signal or wait for its
        // id.
        m_exited = true;
        // A program ended by a signal has no exit status and gives -1, which no real status
        // equals.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    // What the pipe holds next; empty at its end or after ten seconds without output.
    static std::string read_some(int fd)
    {
        pollfd ready{fd, POLLIN, 0};
        // At the end of the pipe poll() reports a hang-up, which counts as ready, so read() then
        // returns 0. A time-out or an error of poll() ends here instead; callers see an empty
        // string in each case.
        if (poll(&ready, 1, 10'000) <= 0)
            return {};
        char buffer[4096];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        // The sign is checked before the cast, as -1 would turn into an enormous length.
        return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
    }

    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    // Set once exit_status() has waited for the process.
    bool m_exited = false;
    // Only grows: port() and wait_for_output() append to it, and nothing is removed, so a text
    // that has come once is found by later searches too.
    std::string m_output;
};

// What one service call gave. A default-made value, with status 0, stands for a failure at any
// step: no port, no login reply or no service reply.
struct TimedReply
{
    int status = 0; // 0: no reply
    std::string body;
    // The time of the service call alone, without the program's start and the login.
    std::chrono::steady_clock::duration took{};
};

// The cookie header of a login to `account` through the seller page's form; no header when the
// login got no reply.
httplib::Headers logged_in(httplib::Client& client, const std::string& account)
{
    // Accounts can hold a colon and Chinese characters, as in "青禾二店:店长", so the text is encoded
    // before it goes into the form body.
    const auto login = client.Post("/login", "account=" + url_encode(account, true) + "&password=b",
                                   "application/x-www-form-urlencoded");
    if (!login)
        return {};
    const std::string set_cookie = login->get_header_value("Set-Cookie", 0);
    // Keeps the name and value and drops the attributes: "id=7; Path=/" becomes "id=7". Without a
    // semicolon find() gives npos, and the whole text is taken.
    return {{"Cookie", set_cookie.substr(0, set_cookie.find(';'))}};
}

// One service call to shop-sim started with `options`, made with a login to `account` through
// the seller page's form, and how long it took.
TimedReply timed_service_call(const std::vector<std::string>& options, const std::string& path,
                              const std::string& account = "a")
{
    // Lives until the function returns, so the program is stopped only after the reply has been
    // copied into the result.
    ShopSimProgram program(options);
    const int port = program.port();
    if (port <= 0)
        return {};
    httplib::Client client("127.0.0.1", port);
    const httplib::Headers cookie = logged_in(client, account);
    if (cookie.empty())
        return {};
    // Started after the login, so that a latency measured here comes from the service call.
    const auto started = std::chrono::steady_clock::now();
    const auto reply = client.Get(path.c_str(), cookie);
    if (!reply)
        return {};
    return {reply->status, reply->body, std::chrono::steady_clock::now() - started};
}

// The time is checked from below only, as a loaded machine may take longer than the 300 ms asked
// for. The port comes from the program's output, not from the option.
TEST(ShopSimProgram, AnswersWithTheFaultAndLatencyItWasGiven)
{
    const TimedReply reply = timed_service_call(
        {"--port", "0", "--demo", "--fault", "error-page", "--latency", "300"}, "/rest/uvinfo");
    EXPECT_EQ(reply.status, 500);
    EXPECT_GE(reply.took, std::chrono::milliseconds(300));
}

TEST(ShopSimProgram, AnswersEachShopWithItsOwnLatencyAndFault)
{
    // Shop 1 has no setting of its own and gets the general empty-body fault. Shop 2 replaces it
    // with an error page and adds 300 ms, while "3:none" lifts it for shop 3, which then serves
    // its demo coupons.
    const std::vector<std::string> options{"--shops",      "3",
                                           "--demo",       "--fault",
                                           "empty-body",   "--shop-fault",
                                           "2:error-page", "--shop-latency",
                                           "2:300",        "--shop-fault",
                                           "3:none"};
    const struct
    {
        int shop;
        int status;
        bool coupons; // the reply holds the demo coupons
        std::chrono::milliseconds latency;
    } cases[] = {
        {1, 200, false, std::chrono::milliseconds(0)},
        {2, 500, false, std::chrono::milliseconds(300)},
        {3, 200, true, std::chrono::milliseconds(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shop);
        const TimedReply reply = timed_service_call(options, "/rest/coupon-toolkit/livecoupons",
                                                    sim_numbered_account(c.shop));
        EXPECT_EQ(reply.status, c.status);
        // Compares two truth values, so a coupon that shows up where none is expected fails as
        // well as a missing one.
        EXPECT_EQ(reply.body.find("新客专享") != std::string::npos, c.coupons);
        EXPECT_GE(reply.took, c.latency);
    }
}

TEST(ShopSimProgram, TricklesTheBodyAtTheIntervalItWasGiven)
{
    // Without --demo the shop has no coupons, so the complete body must hold an empty list;
    // finding it shows that the slow body arrived whole.
    const TimedReply reply =
        timed_service_call({"--fault", "trickling-body", "--trickle-interval", "5"},
                           "/rest/coupon-toolkit/livecoupons");
    EXPECT_EQ(reply.status, 200);
    EXPECT_NE(reply.body.find("\"coupons\":[]"), std::string::npos);
    // A body of n bytes sent one at a time has n - 1 pauses: 41 bytes at 5 ms take at least 200
    // ms.
    EXPECT_GE(reply.took, std::chrono::milliseconds(5) * static_cast<int>(reply.body.size() - 1));
}

TEST(ShopSimProgram, RejectsUnknownOptionsAndListsTheNames)
{
    // The first entry spells out its type, from which the list takes the type of the others. Shop
    // numbers are checked against the final number of shops: "2:100" is refused without --shops,
    // where there is one shop, and "4:100" is refused with three shops whether --shops comes
    // before or after it.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--fault", "slow"},
          {"--latency", "-5"},
          {"--session-event", "end-session"},
          {"--session-event", "forget:5"},
          {"--latency"},
          {"--shops", "0"},
          {"--shops", "two"},
          {"--shops"},
          {"--colour", "red"},
          {"--shop-latency", "1"},
          {"--shop-latency", "1:"},
          {"--shop-latency", "1:-5"},
          {"--shop-latency", "0:100"},
          {"--shop-latency", "2:100"},
          {"--shops", "3", "--shop-latency", "4:100"},
          {"--shop-latency", "4:100", "--shops", "3"},
          {"--shop-latency", "1:100:2"},
          {"--shop-fault", "1"},
          {"--shop-fault", "1:slow"},
          {"--shop-fault", "one:error-page"},
          {"--shops", "2", "--shop-fault", "3:error-page"},
          {"--session-event", "end-session:5:0"},
          {"--session-event", "end-session:5:two"},
          {"--session-event", "end-session:5:"},
          {"--session-event", "end-session:5:1:1"},
          {"--shops", "2", "--session-event", "end-session:5:3"}}) {
        std::string given;
        for (const auto& word : options)
            given += word + " ";
        SCOPED_TRACE(given);
        ShopSimProgram program(options);
        std::string usage;
        // Fills the usage text as well, so it has to come before the searches below.
        EXPECT_EQ(program.exit_status(usage), 2);
        // The names come from the simulator's own tables, so a fault or event added there has to
        // appear in the usage text too.
        for (const auto& [name, fault] : sim_fault_names())
            EXPECT_NE(usage.find(name), std::string::npos) << name;
        for (const auto& [name, event] : sim_session_event_names())
            EXPECT_NE(usage.find(name), std::string::npos) << name;
        EXPECT_NE(usage.find("--latency MS"), std::string::npos);
    }
}

// The accounts that the program names on its standard output, one "shop ACCOUNT" line each.
std::vector<std::string> named_accounts(const std::string& output)
{
    std::vector<std::string> accounts;
    // The leading line end lets "shop " match only at the start of a line. The line end that
    // closes one line also opens the next match: in "\nshop a\nshop b\n" the matches lie at 0 and
    // 7, giving "a" and "b".
    for (std::size_t at = output.find("\nshop "); at != std::string::npos;
         at = output.find("\nshop ", at + 1)) {
        const std::size_t start = at + 6;
        accounts.push_back(output.substr(start, output.find('\n', start) - start));
    }
    return accounts;
}

TEST(ShopSimProgram, ServesTheShopsItWasGivenEachWithItsOwnLogin)
{
    const struct
    {
        std::vector<std::string> options;
        std::vector<std::string> accounts;
    } cases[] = {
        {{"--demo"}, {kSimFirstAccount}},
        {{"--shops", "1", "--demo"}, {kSimFirstAccount}},
        {{"--shops", "3", "--demo"}, {kSimFirstAccount, "青禾二店:店长", "青禾三店:店长"}},
    };
    for (const auto& given : cases) {
        SCOPED_TRACE(given.options.front());
        ShopSimProgram program(given.options);
        const int port = program.port();
        ASSERT_GT(port, 0);
        // Nothing is read after port(), so the program has to write its shop lines before the port
        // line for them to be in the output here.
        EXPECT_EQ(named_accounts(program.output()), given.accounts);
        httplib::Client client("127.0.0.1", port);
        for (const auto& account : given.accounts) {
            const httplib::Headers cookie = logged_in(client, account);
            ASSERT_FALSE(cookie.empty());
            const auto page = client.Get("/seller_admin.htm", cookie);
            ASSERT_TRUE(page);
            // The part before the colon is what the page must show: "青禾二店" for "青禾二店:店长".
            EXPECT_NE(page->body.find(account.substr(0, account.find(':'))), std::string::npos);
            const auto coupons = client.Get("/rest/coupon-toolkit/livecoupons", cookie);
            ASSERT_TRUE(coupons);
            EXPECT_NE(coupons->body.find("新客专享"), std::string::npos) << account;
        }
    }
}

// Every shop of the demo answers escaped with --shape escaped: texts outside ASCII as \u escapes,
// the same replies otherwise, and the client reads from them what it reads from the plain ones.
TEST(ShopSimProgram, ServesEscapedRepliesToEveryShopWithShapeEscaped)
{
    const std::vector<std::string> plain_options{"--shops", "3", "--demo"};
    std::vector<std::string> escaped_options = plain_options;
    escaped_options.insert(escaped_options.end(), {"--shape", "escaped"});
    // The coupon path must stay first, as the visitor checks below leave out paths[0].
    const std::string paths[] = {"/rest/coupon-toolkit/livecoupons", "/rest/uvinfo?page=1&sid=0"};
    for (int shop = 1; shop <= 3; ++shop) {
        for (const std::string& path : paths) {
            SCOPED_TRACE(std::to_string(shop) + " " + path);
            const TimedReply plain =
                timed_service_call(plain_options, path, sim_numbered_account(shop));
            const TimedReply escaped =
                timed_service_call(escaped_options, path, sim_numbered_account(shop));
            ASSERT_EQ(plain.status, 200);
            ASSERT_EQ(escaped.status, 200);
            EXPECT_NE(escaped.body, plain.body);
            EXPECT_NE(escaped.body.find("\\u"), std::string::npos);
            // The cast matters where char is signed: the byte 0xE5 would be -27 there and pass as
            // less than 0x80.
            EXPECT_TRUE(std::all_of(escaped.body.begin(), escaped.body.end(),
                                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
            EXPECT_EQ(nlohmann::ordered_json::parse(escaped.body),
                      nlohmann::ordered_json::parse(plain.body));
            const auto plain_coupons = parse_coupons(plain.body);
            const auto escaped_coupons = parse_coupons(escaped.body);
            // Both parsers run on the replies of both paths. They may refuse a reply that is not
            // theirs, but must do so for both shapes alike.
            ASSERT_EQ(escaped_coupons.has_value(), plain_coupons.has_value());
            if (plain_coupons) {
                ASSERT_EQ(escaped_coupons->size(), plain_coupons->size());
                // Keeps the loop below from passing without having compared a name.
                ASSERT_FALSE(plain_coupons->empty());
                for (std::size_t i = 0; i < plain_coupons->size(); ++i)
                    EXPECT_EQ((*escaped_coupons)[i].name, (*plain_coupons)[i].name);
            }
            const auto plain_visitors = parse_visitor_page(plain.body);
            const auto escaped_visitors = parse_visitor_page(escaped.body);
            ASSERT_EQ(escaped_visitors.has_value(), plain_visitors.has_value());
            // A coupon reply is not compared as a visitor page, even if the visitor parser accepts
            // it.
            if (plain_visitors && path != paths[0]) {
                ASSERT_EQ(escaped_visitors->size(), plain_visitors->size());
                for (std::size_t i = 0; i < plain_visitors->size(); ++i) {
                    EXPECT_EQ((*escaped_visitors)[i].uv, (*plain_visitors)[i].uv);
                    EXPECT_EQ((*escaped_visitors)[i].locationName,
                              (*plain_visitors)[i].locationName);
                }
                EXPECT_EQ(parse_visitor_count(escaped.body), parse_visitor_count(plain.body));
            }
        }
    }
}

// A scheduled event without a shop reaches every login; with one, the logins of that shop only,
// once that shop's first login has been made.
TEST(ShopSimProgram, EndsTheSessionsWhenTheirScheduledEventComes)
{
    const struct
    {
        std::vector<std::string> options;
        std::string told;        // what the program writes once it applied the event
        std::vector<bool> ended; // each shop's login afterwards, the first shop's first
    } cases[] = {
        {{"--session-event", "end-session:0"}, "session event applied\n", {true}},
        {{"--shops", "3", "--session-event", "end-session:0:2"},
         "session event applied to shop 2\n",
         {false, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        ShopSimProgram program(c.options);
        const int port = program.port();
        ASSERT_GT(port, 0);
        httplib::Client client("127.0.0.1", port);
        std::vector<httplib::Headers> cookies;
        // All logins are made before the wait, so the check afterwards can tell the shop whose
        // sessions ended from those whose sessions went on. Shops count from 1 here and from 0 in
        // the loop below.
        for (std::size_t shop = 1; shop <= c.ended.size(); ++shop) {
            cookies.push_back(logged_in(client, sim_numbered_account(static_cast<int>(shop))));
            ASSERT_FALSE(cookies.back().empty());
        }
        // The requests below must not overtake the event. The search covers the output from its
        // start, so a message that has already been read counts.
        ASSERT_TRUE(program.wait_for_output(c.told));
        for (std::size_t shop = 0; shop < c.ended.size(); ++shop) {
            const auto reply = client.Get("/rest/coupon-toolkit/livecoupons", cookies[shop]);
            ASSERT_TRUE(reply);
            // A login field in place of the coupons is the sign that the session has ended.
            EXPECT_EQ(reply->body.find("id=\"login-account\"") != std::string::npos, c.ended[shop])
                << "shop " << shop + 1;
        }
    }
}

} // namespace
