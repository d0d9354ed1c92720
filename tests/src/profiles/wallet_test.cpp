/*
 * Checks a balance held in cents: which amounts spending and adding accept, what a load keeps from
 * a save section, and how amounts are written as text. The fixture records the wallet's change
 * signals, its resets and the log lines, so a test can compare the balance with what was announced
 * about it. A fresh wallet holds 20000 cents, and the expected numbers count from there. The
 * formatting test needs no wallet, because it calls static functions.
 */
#include "src/profiles/wallet.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace game {
namespace {

using engine::io::Json;

// The wallet and every signal it sent.
class WalletTest : public ::testing::Test {
protected:
    struct Change {
        int64_t cents, delta;
        std::string reason;
        bool operator==(const Change&) const = default;
    };

    void SetUp() override {
        wallet_.changed.connect([this](int64_t c, int64_t d, const std::string& r) {
            changes_.push_back({c, d, r});
        });
        wallet_.was_reset.connect([this] { ++resets_; });
        // Lines of every level are kept, so a test only has to see whether the list is empty to
        // know if a load complained.
        engine::log::set_sink([this](engine::log::Level, bool, std::string_view line) {
            warnings_.emplace_back(line);
        });
    }
    // The sink captures this fixture, so it must be removed before the fixture dies; a later log
    // line would write into a destroyed vector.
    void TearDown() override { engine::log::clear_sink(); }

    Wallet wallet_;
    std::vector<Change> changes_;
    int resets_ = 0;
    std::vector<std::string> warnings_;
};

TEST_F(WalletTest, SpendTakesOnlyWhatTheBalanceAllows) {
    EXPECT_EQ(wallet_.cents(), Wallet::START_CENTS);
    // Spending zero succeeds and a negative amount is refused; neither sends a change.
    EXPECT_TRUE(wallet_.spend(0));
    EXPECT_FALSE(wallet_.spend(-1));
    EXPECT_FALSE(wallet_.spend(20001));
    EXPECT_TRUE(changes_.empty());
    EXPECT_TRUE(wallet_.can_afford(20000));
    EXPECT_FALSE(wallet_.can_afford(20001));

    EXPECT_TRUE(wallet_.spend(20000, "loyer"));
    EXPECT_EQ(wallet_.cents(), 0);
    EXPECT_EQ(changes_, (std::vector<Change>{{0, -20000, "loyer"}}));
    EXPECT_FALSE(wallet_.spend(1));
}

TEST_F(WalletTest, AddStopsAtTheCap) {
    wallet_.add(0);
    wallet_.add(-5);
    EXPECT_TRUE(changes_.empty());

    wallet_.add(Wallet::MAX_CENTS, "mission");
    EXPECT_EQ(wallet_.cents(), Wallet::MAX_CENTS);
    // The delta is what was really added, not what was asked: 20000 cents were already there, so
    // MAX_CENTS - 20000 went in.
    EXPECT_EQ(changes_, (std::vector<Change>{{Wallet::MAX_CENTS, Wallet::MAX_CENTS - 20000, "mission"}}));
    wallet_.add(1, "mission");
    // A plain 64-bit sum would overflow here, so the cap has to be applied without first adding
    // the two numbers.
    wallet_.add(INT64_MAX, "mission");
    EXPECT_EQ(changes_.size(), 1u);
    EXPECT_EQ(wallet_.cents(), Wallet::MAX_CENTS);
}

TEST_F(WalletTest, ResetAlwaysAnnouncesItself) {
    // At the starting balance a reset moves no money, so no change is sent, yet was_reset still
    // fires.
    wallet_.reset();
    EXPECT_TRUE(changes_.empty());
    EXPECT_EQ(resets_, 1);
    wallet_.add(150, "vtc");
    wallet_.reset();
    EXPECT_EQ(resets_, 2);
    EXPECT_EQ(changes_.back(), (Change{20000, -150, "reset"}));
}

TEST_F(WalletTest, FromSaveTakesOnlyUsableBalances) {
    struct Case {
        const char* section;
        int64_t expected;
        bool warns;
    };
    // A missing key or a section that is not an object gives the starting balance silently; a
    // value that is present but unusable gives it with a warning. 500.0 passes as a whole number
    // and 12.5 does not. The last value is 2^64 - 1, which a bare cast to a signed integer would
    // turn into -1.
    const std::vector<Case> cases = {
        {R"({"cents": 500})", 500, false},
        {R"({"cents": 500.0})", 500, false},
        {R"({"cents": 0})", 0, false},
        {R"({"cents": 100000000000})", Wallet::MAX_CENTS, false},
        {R"({})", 20000, false},
        {R"([])", 20000, false},
        {R"({"cents": 12.5})", 20000, true},
        {R"({"cents": -1})", 20000, true},
        {R"({"cents": "500"})", 20000, true},
        {R"({"cents": true})", 20000, true},
        {R"({"cents": null})", 20000, true},
        {R"({"cents": 100000000001})", 20000, true},
        {R"({"cents": 1e300})", 20000, true},
        {R"({"cents": 18446744073709551615})", 20000, true},
    };
    for (const Case& c : cases) {
        // Moves the balance off the previous result, since several cases in a row expect 20000 and
        // a load that did nothing would otherwise pass.
        wallet_.add(777);
        warnings_.clear();
        changes_.clear();
        wallet_.from_save(Json::parse(c.section));
        EXPECT_EQ(wallet_.cents(), c.expected) << c.section;
        EXPECT_EQ(!warnings_.empty(), c.warns) << c.section;
        ASSERT_FALSE(changes_.empty()) << c.section;
        EXPECT_EQ(changes_.back().reason, "load");
    }
    wallet_.from_save(Json::parse(R"({"cents": "500"})"));
    EXPECT_EQ(warnings_.back(), "Wallet : solde invalide dans la sauvegarde (500), 200 € rétablis");
}

TEST_F(WalletTest, SaveSectionRoundTrip) {
    wallet_.add(123456);
    Wallet other;
    other.from_save(wallet_.to_save());
    EXPECT_EQ(other.cents(), wallet_.cents());
    EXPECT_EQ(wallet_.to_save(), Json::parse(R"({"cents": 143456})"));
}

TEST(WalletFormat, DisplayTexts) {
    // "\u202F" between groups, "\u00A0" before the euro sign, "\u2212" the minus sign.
    struct Row {
        int64_t cents;
        std::string plain, signed_text, price;
    };
    // Price drops the decimals when the cents are zero (20000 gives 200, 250 keeps 2,50). The
    // signed form puts a plus even on zero and uses the true minus sign, where the others use a
    // hyphen. INT64_MIN is there because its positive counterpart does not fit in 64 bits.
    const std::vector<Row> rows = {
        {0, "0,00\u00A0€", "+0,00\u00A0€", "0\u00A0€"},
        {5, "0,05\u00A0€", "+0,05\u00A0€", "0,05\u00A0€"},
        {99, "0,99\u00A0€", "+0,99\u00A0€", "0,99\u00A0€"},
        {250, "2,50\u00A0€", "+2,50\u00A0€", "2,50\u00A0€"},
        {20000, "200,00\u00A0€", "+200,00\u00A0€", "200\u00A0€"},
        {123456, "1\u202F234,56\u00A0€", "+1\u202F234,56\u00A0€", "1\u202F234,56\u00A0€"},
        {-350, "-3,50\u00A0€", "\u22123,50\u00A0€", "-3,50\u00A0€"},
        {-500, "-5,00\u00A0€", "\u22125,00\u00A0€", "-5\u00A0€"},
        {Wallet::MAX_CENTS, "1\u202F000\u202F000\u202F000,00\u00A0€", "+1\u202F000\u202F000\u202F000,00\u00A0€",
         "1\u202F000\u202F000\u202F000\u00A0€"},
        {100000, "1\u202F000,00\u00A0€", "+1\u202F000,00\u00A0€", "1\u202F000\u00A0€"},
        {INT64_MIN, "-92\u202F233\u202F720\u202F368\u202F547\u202F758,08\u00A0€",
         "\u221292\u202F233\u202F720\u202F368\u202F547\u202F758,08\u00A0€",
         "-92\u202F233\u202F720\u202F368\u202F547\u202F758,08\u00A0€"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Wallet::format(r.cents), r.plain) << r.cents;
        EXPECT_EQ(Wallet::format(r.cents, true), r.signed_text) << r.cents;
        EXPECT_EQ(Wallet::price(r.cents), r.price) << r.cents;
    }
}

}  // namespace
}  // namespace game
