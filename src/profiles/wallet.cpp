/*
 * Holds one balance in cents and turns amounts into text in euros. Adding, spending, resetting and
 * loading first settle the new balance, then hand it to `move_to`, the one place that writes it
 * and emits `changed`. Its callers have checked the range by then, which keeps the balance between
 * 0 and MAX_CENTS. The formatting functions are static and read no wallet state.
 */
#include "src/profiles/wallet.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"

using engine::io::Json;

namespace game {
namespace {

constexpr std::string_view GROUP_SEPARATOR = "\u202F";  // narrow no-break space
constexpr std::string_view CURRENCY = "\u00A0€";        // no-break space, euro sign
constexpr std::string_view MINUS_SIGN = "\u2212";

// The stored value as the player would read it in the warning.
std::string as_text(const Json& v) {
    return v.is_string() ? v.get<std::string>() : engine::io::dump_json(v, {.indent = -1});
}

}  // namespace

Wallet::Wallet() : engine::Node(std::string(NODE_NAME)) { register_as(NODE_NAME); }

Wallet* Wallet::find(const engine::SceneTree& tree) { return tree.service<Wallet>(NODE_NAME).get(); }

void Wallet::add(int64_t amount, std::string_view reason) {
    if (amount <= 0) return;
    // The room left is compared instead of the sum, because `balance_ + amount` could overflow for
    // a huge amount. With 300 cents of room, adding 500 lands on MAX_CENTS and `changed` reports
    // 300.
    move_to(amount >= MAX_CENTS - balance_ ? MAX_CENTS : balance_ + amount, reason);
}

bool Wallet::spend(int64_t amount, std::string_view reason) {
    if (amount < 0 || amount > balance_) return false;
    move_to(balance_ - amount, reason);
    return true;
}

void Wallet::reset() {
    move_to(START_CENTS, REASON_RESET);
    was_reset.emit();
}

Json Wallet::to_save() const { return Json{{"cents", balance_}}; }

void Wallet::from_save(const Json& d) {
    int64_t restored = START_CENTS;
    const auto it = d.is_object() ? d.find("cents") : d.end();
    if (d.is_object() && it != d.end()) {
        if (valid_cents(*it)) {
            restored = it->is_number_float() ? static_cast<int64_t>(it->get<double>()) : it->get<int64_t>();
        } else {
            engine::log::warning("Wallet", "solde invalide dans la sauvegarde (" + as_text(*it) +
                                               "), 200 € rétablis");
        }
    }
    // Also reached with START_CENTS when the section is absent or not an object, so the balance
    // from before the load does not linger.
    move_to(restored, REASON_LOAD);
}

bool Wallet::valid_cents(const Json& v) {
    if (v.is_number_unsigned()) return v.get<uint64_t>() <= static_cast<uint64_t>(MAX_CENTS);
    if (v.is_number_integer()) {
        const int64_t i = v.get<int64_t>();
        return i >= 0 && i <= MAX_CENTS;
    }
    if (v.is_number_float()) {
        const double f = v.get<double>();
        return std::isfinite(f) && f == std::trunc(f) && f >= 0.0 && f <= static_cast<double>(MAX_CENTS);
    }
    return false;
}

std::string Wallet::format(int64_t c, bool signed_text) {
    // The magnitude as unsigned, so that the most negative amount has one too.
    const uint64_t magnitude = c < 0 ? 0 - static_cast<uint64_t>(c) : static_cast<uint64_t>(c);
    std::string digits = std::to_string(magnitude);
    // Three digits at least leave one for the euros: 5 becomes "005", shown as 0,05.
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    const std::string_view euros(digits.data(), digits.size() - 2);

    std::string text;
    if (c < 0) text = signed_text ? MINUS_SIGN : "-";
    else if (signed_text) text = "+";
    for (size_t i = 0; i < euros.size(); ++i) {
        // A separator goes in wherever a multiple of three digits remains: for 12345 euros, before
        // index 2.
        if (i > 0 && (euros.size() - i) % 3 == 0) text += GROUP_SEPARATOR;
        text += euros[i];
    }
    text += ',';
    text += std::string_view(digits).substr(digits.size() - 2);
    text += CURRENCY;
    return text;
}

std::string Wallet::price(int64_t c) {
    std::string text = format(c);
    if (c % 100 == 0) {
        const size_t comma = text.find(',');
        // Drops the comma and the two zeros, three bytes, and leaves the currency.
        if (comma != std::string::npos) text.erase(comma, 3);
    }
    return text;
}

void Wallet::move_to(int64_t cents, std::string_view reason) {
    const int64_t old = balance_;
    balance_ = cents;
    // Emitted after the write, so a listener that asks for `cents()` gets the new balance.
    if (balance_ != old) changed.emit(balance_, balance_ - old, std::string(reason));
}

}  // namespace game
