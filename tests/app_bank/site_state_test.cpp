// The bank window's state and the site check, read from the window's address.
#include <gtest/gtest.h>

#include "bank/run.hpp"
#include "bank/site.hpp"
#include "bank/window.hpp"
#include "fake_windows.hpp"

namespace korvelin {
namespace {

using bank::BankWindowState;

// The check's error is compared with this whole text, so rewording the message in
// check_on_bank_site breaks the off-site rows below.
constexpr const char* kLeft = "окно банка ушло с localhost — вернитесь на сайт банка";

TEST(BankSiteState, AddressDecidesStateAndSiteCheck) {
    struct Case {
        std::string address;
        BankWindowState state;
        std::string check_error;  // empty: the check passes
    };
    const Case cases[] = {
        {"https://localhost:8443/mybank", BankWindowState::Ready, ""},
        {"https://localhost:8443/mybank/", BankWindowState::Ready, ""},
        {"https://localhost:8443/mybank/x", BankWindowState::Ready, ""},
        // The prefix is plain text: a longer word passes too.
        {"https://localhost:8443/mybankfoo", BankWindowState::Ready, ""},
        {"https://localhost:8443/mybank/accounts?tab=1#top", BankWindowState::Ready, ""},
        // The bank's login pages are on its site but not in the cabinet.
        {"https://localhost:8443/auth/login", BankWindowState::Login, ""},
        {"https://localhost:8443/auth/login?next=/mybank/", BankWindowState::Login, ""},
        {"https://localhost:8443/", BankWindowState::Login, ""},
        {"http://localhost/mybank/", BankWindowState::Login, kLeft},
        {"http://localhost:8443/mybank/", BankWindowState::Login, kLeft},
        {"https://127.0.0.1:8443/mybank/", BankWindowState::Login, kLeft},
        {"https://localhost.example.com/mybank/", BankWindowState::Login, kLeft},
        {"https://user@evil.example/mybank/", BankWindowState::Login, kLeft},
        {"about:blank", BankWindowState::Login, kLeft},
        {"", BankWindowState::Login, kLeft},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // A fresh fake for each row keeps the address of one case from answering for the next.
        testing::FakeWindows fake;
        fake.set_address("bank-t-bank", c.address);
        const shell::Windows windows = fake.windows();
        EXPECT_EQ(bank::window_state(windows, testing::kLocalSite), c.state);
        const Status checked = bank::run::check_on_bank_site(windows, testing::kLocalSite);
        if (c.check_error.empty()) {
            EXPECT_TRUE(checked) << checked.error();
        } else {
            // An error can be read only from a failed Status, so this must stop the test rather
            // than go on to the next line.
            ASSERT_FALSE(checked);
            EXPECT_EQ(checked.error(), c.check_error);
        }
    }
}

TEST(BankSiteState, NoWindowIsClosedAndAnUnreadableAddressIsLogin) {
    // No address has been set for the bank window, which is how the fake says that it isn't open.
    testing::FakeWindows fake;
    EXPECT_EQ(bank::window_state(fake.windows(), testing::kLocalSite), BankWindowState::Closed);

    // The window is there, its address can't be read.
    fake.state->script = std::vector<std::optional<std::string>>{std::nullopt};
    shell::Windows windows = fake.windows();
    // With the window forced to exist, Closed is ruled out and the failed address read alone
    // decides the state.
    windows.exists = [](std::string_view) { return true; };
    EXPECT_EQ(bank::window_state(windows, testing::kLocalSite), BankWindowState::Login);
    const Status checked = bank::run::check_on_bank_site(windows, testing::kLocalSite);
    ASSERT_FALSE(checked);
    // The failed read's own error comes through here, not kLeft: an address that couldn't be read
    // is not reported as a window that left the site.
    EXPECT_EQ(checked.error(), "окно не открыто");

    // A program without windows.
    EXPECT_EQ(bank::window_state(shell::Windows{}, testing::kLocalSite), BankWindowState::Closed);
}

TEST(BankSiteState, TheTableHoldsTheBankByItsExactId) {
    // Adding a bank to the table fails here first, and the checks below cover just this one entry.
    ASSERT_EQ(bank::SITES.size(), 1u);
    const bank::BankSite* site = bank::find_site("t-bank");
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->name, "Т-Банк");
    EXPECT_EQ(site->start_url, "https://" + site->host + "/mybank/");
    EXPECT_EQ(site->path_prefix, "/mybank");
    EXPECT_TRUE(site->trusted_certificate.empty());
    EXPECT_EQ(bank::window_label(*site), "bank-t-bank");
    // The lookup neither folds case nor trims blanks, and an unknown or empty id gives a null
    // pointer, which callers have to test before use.
    for (const char* id : {"T-Bank", "t-bank ", " t-bank", "", "alfa", "t-invest"}) EXPECT_EQ(bank::find_site(id), nullptr) << id;
    EXPECT_EQ(bank::unsupported_bank("T-Bank"), "банк T-Bank не поддерживается");

    // Its own start page is a cabinet page of its own host.
    testing::FakeWindows fake;
    fake.set_address("bank-t-bank", site->start_url);
    EXPECT_EQ(bank::window_state(fake.windows(), *site), BankWindowState::Ready);
    EXPECT_TRUE(bank::run::check_on_bank_site(fake.windows(), *site));
}

}  // namespace
}  // namespace korvelin
