#pragma once
// What a node of the HUD layer offers to be one of the phone's apps, a tile of the home screen.
//
// PhoneQueries: what a node answers to the app table's rules and messages ("masquee_si",
// "pastille", "messages"): the result, as text, of one of its operations without argument,
// named in the table. A node that is no app (the studio of group "logement") may answer too.
//
// PhoneAppContract: open and close, whether it is open (read by the key routing, the key help
// and the touch layer), and optionally the tile's badge and whether the app is active (its tile
// is preselected when the home screen opens and its name drawn bright).

#include <optional>
#include <string>
#include <string_view>

namespace game {

class PhoneQueries {
public:
    virtual ~PhoneQueries() = default;
    // The result of the operation `method` as text ("true" or "false" for a yes or no), or
    // nullopt when the node has no such operation.
    [[nodiscard]] virtual std::optional<std::string> phone_query(std::string_view method) const {
        (void)method;
        return std::nullopt;
    }
};

class PhoneAppContract : public PhoneQueries {
public:
    bool is_open = false;

    virtual void open() = 0;
    virtual void close() = 0;
    // The tile's badge, "" for none; nullopt when the app has no badge of its own (the table's
    // "pastille" rule then decides).
    [[nodiscard]] virtual std::optional<std::string> home_badge() const { return std::nullopt; }
    [[nodiscard]] virtual bool home_active() const { return false; }
};

}  // namespace game
