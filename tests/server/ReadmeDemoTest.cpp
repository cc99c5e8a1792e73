// The README tells a newcomer how to log in to the demo, and how to see the program as a sales
// representative. These tests read those lines and follow them against a freshly started demo
// server, so that the README cannot drift from what the server accepts.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "ServerProcess.h"
#include "records/Records.h"
#include "wire/Client.h"
#include "wire/Codec.h"

namespace {

using wire::Value;

std::string readme() {
    const char* src = std::getenv("KORVEL_SOURCE_DIR");
    std::ifstream in(std::filesystem::path(src ? src : "..") / "README.md");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct DemoLogin {
    std::string user, password;
};

// Every "user `NAME`, password `SECRET`" of the README, in order.
std::vector<DemoLogin> readmeLogins(const std::string& text) {
    std::vector<DemoLogin> out;
    const std::regex re("user `([A-Z0-9]+)`, password `([A-Z0-9]+)`");
    for (std::sregex_iterator i(text.begin(), text.end(), re), end; i != end; ++i)
        out.push_back({(*i)[1].str(), (*i)[2].str()});
    return out;
}

// The README's command that registers this computer to another user: its arguments after the
// program, with the README's database path left as written.
std::vector<std::string> readmeRegisterCommand(const std::string& text) {
    std::smatch m;
    const std::regex re(R"(\n +build/server/korvel-server ([^\n]*--register [A-Z0-9]+)\n)");
    if (!std::regex_search(text, m, re)) return {};
    std::vector<std::string> args;
    std::istringstream words(m[1].str());
    for (std::string w; words >> w;) args.push_back(w);
    return args;
}

const char* const kComputer = "README-DEMO-PC";

// One call on a fresh connection that carries these credentials, as the client makes it.
wire::Answer call(std::uint16_t port, const DemoLogin& who, const std::string& method, std::vector<Value> params) {
    wire::Client c;
    wire::Endpoint e{"127.0.0.1", port, 5000, 20000, {}, {true}};  // the test server runs --plain
    e.credentials = {kComputer, who.user, who.password};
    c.connect(e);
    auto a = c.call(wire::Call{"TServerMethods1." + method, std::move(params)});
    c.close();
    return a;
}

// Logged in: a call only a verified user may make answers, and the login's record names the user.
void expectLoggedIn(std::uint16_t port, const DemoLogin& who) {
    auto kinds = call(port, who, "TeslimVer", {});
    EXPECT_TRUE(kinds.ok) << who.user << ": " << kinds.error;
    auto me = call(port, who, "BuyukGetir", {Value::text(kComputer)});
    ASSERT_TRUE(me.ok) << me.error;
    auto s = TSonucBilgisi::fromJson(me.values.back().asObject());
    EXPECT_EQ(s.ADI(), who.user);
}

void expectRefused(std::uint16_t port, const DemoLogin& who) {
    EXPECT_FALSE(call(port, who, "TeslimVer", {}).ok) << who.user << " / " << who.password;
}

class ReadmeDemo : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/korvel-readme-XXXXXX";
        dir = mkdtemp(tmpl);
        db = (dir / "korvel.db").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::unique_ptr<ServerProcess> startDemo() const {
        return std::make_unique<ServerProcess>(std::vector<std::string>{
            "--db", db, "--demo", "--parts", "2000", "--computer-id", kComputer, "--port", "0", "--web-port", "0",
            "--host", "127.0.0.1", "--quiet"});
    }

    std::filesystem::path dir;
    std::string db;
};

}  // namespace

TEST_F(ReadmeDemo, TheCustomerLoginOfTheReadmeWorksOnAFreshDemo) {
    const auto logins = readmeLogins(readme());
    ASSERT_GE(logins.size(), 2u) << "the README names the customer and the sales representative logins";
    auto server = startDemo();
    expectLoggedIn(server->port, logins[0]);
    expectRefused(server->port, {logins[0].user, logins[0].password + "X"});
    // The sales representative is not this computer's user until it is registered.
    expectRefused(server->port, logins[1]);
}

TEST_F(ReadmeDemo, TheRegisterCommandOfTheReadmeLetsTheRepresentativeLogInAndSurvivesARestart) {
    const std::string text = readme();
    const auto logins = readmeLogins(text);
    ASSERT_GE(logins.size(), 2u);
    auto args = readmeRegisterCommand(text);
    ASSERT_FALSE(args.empty()) << "no korvel-server --register command in the README";
    ASSERT_EQ(args.back(), logins[1].user) << "the command registers the user the README then logs in as";
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--db") args[i + 1] = db;  // the README's path is the user's own demo folder
    args.insert(args.end(), {"--computer-id", kComputer});

    auto server = startDemo();
    ASSERT_EQ(ServerProcess::run(args), 0);  // while the demo server runs, as the README says
    expectLoggedIn(server->port, logins[1]);
    expectRefused(server->port, logins[0]);

    // Starting the demo again keeps the computer registered to the representative.
    server.reset();
    server = startDemo();
    expectLoggedIn(server->port, logins[1]);
}
