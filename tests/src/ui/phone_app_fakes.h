#pragma once
// Test fakes of the phone: an app node honouring the phone app contract, with the answers of
// its operations to the app table's rules.

#include <map>
#include <optional>
#include <string>

#include "engine/core/node.h"
#include "src/ui/contracts/phone_app_contract.h"

namespace game::test {

class FakePhoneApp : public engine::Node, public PhoneAppContract {
public:
    explicit FakePhoneApp(std::string name) : engine::Node(std::move(name)) {}
    void open() override {
        is_open = true;
        ++opens;
    }
    void close() override { is_open = false; }
    [[nodiscard]] std::optional<std::string> home_badge() const override { return badge; }
    [[nodiscard]] bool home_active() const override { return active; }
    [[nodiscard]] std::optional<std::string> phone_query(std::string_view method) const override {
        const auto it = answers.find(std::string(method));
        return it == answers.end() ? std::nullopt : std::optional<std::string>(it->second);
    }

    std::optional<std::string> badge;
    bool active = false;
    std::map<std::string, std::string> answers;
    int opens = 0;
};

// A node of a group that answers the rules without being an app (the studio).
class FakeQueried : public engine::Node, public PhoneQueries {
public:
    FakeQueried(std::string name, const char* group) : engine::Node(std::move(name)) { add_to_group(group); }
    [[nodiscard]] std::optional<std::string> phone_query(std::string_view method) const override {
        const auto it = answers.find(std::string(method));
        return it == answers.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    std::map<std::string, std::string> answers;
};

}  // namespace game::test
