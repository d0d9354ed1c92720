#pragma once
// Wallet: the player's money, a whole number of euro cents. Every change of money goes
// through it with a short reason ("mission", "amende", "loyer", ...), and each change is
// announced by `changed`. It also formats amounts for display and gives and takes its save
// section "wallet".
//
// A global node that the program adds under the root as "Wallet" for the whole run.
// Main thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/io/json_file.h"
#include "src/profiles/contracts/save_section.h"

namespace engine {
class SceneTree;
}

namespace game {

class Wallet : public engine::Node, public SaveSection {
public:
    static constexpr std::string_view NODE_NAME = "Wallet";
    // Balance at the start of a game, after reset and when a save holds no usable one, cents.
    static constexpr int64_t START_CENTS = 20000;
    // Cap of the balance, cents.
    static constexpr int64_t MAX_CENTS = 100000000000;
    // Reasons the wallet gives itself; the HUD shows no gain or loss for them.
    static constexpr std::string_view REASON_RESET = "reset";
    static constexpr std::string_view REASON_LOAD = "load";

    Wallet();

    // The global node under the root of `tree`, nullptr when the program has none.
    [[nodiscard]] static Wallet* find(const engine::SceneTree& tree);

    // --- queries
    // The balance, cents.
    [[nodiscard]] int64_t cents() const { return balance_; }
    [[nodiscard]] bool can_afford(int64_t amount) const { return amount <= balance_; }

    // --- commands
    // Adds `amount` cents (nothing for 0 or less), stopping at MAX_CENTS.
    void add(int64_t amount, std::string_view reason = "");
    // Takes `amount` cents when the balance allows; false, changing nothing, otherwise.
    [[nodiscard]] bool spend(int64_t amount, std::string_view reason = "");
    // Back to START_CENTS; was_reset follows in every case.
    void reset();

    // --- save section {"cents"}
    [[nodiscard]] engine::io::Json to_save() const override;
    void from_save(const engine::io::Json& d) override;
    // A finite whole number from 0 to MAX_CENTS (a real without a fraction counts).
    [[nodiscard]] static bool valid_cents(const engine::io::Json& v);

    // --- display texts
    // "1 234,56 €" (narrow no-break spaces between groups, a no-break space before "€");
    // with `signed_text`, "+" or "−" (minus sign) in front, else "-" for a negative amount.
    [[nodiscard]] static std::string format(int64_t c, bool signed_text = false);
    // format(c) without ",00" for a whole number of euros.
    [[nodiscard]] static std::string price(int64_t c);

    // New balance (cents), signed change (cents), reason; only when the balance moved.
    engine::Signal<int64_t, int64_t, const std::string&> changed;
    // After every reset, whether or not the balance moved.
    engine::Signal<> was_reset;

private:
    // Sets the balance and announces the change when there is one.
    void move_to(int64_t cents, std::string_view reason);

    int64_t balance_ = START_CENTS;
};

}  // namespace game
