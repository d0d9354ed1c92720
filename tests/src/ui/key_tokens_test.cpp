/*
 * Checks how `{action}` tokens in a text turn into key names. A token takes the key bound in the
 * shared input map, or a default name when the map lacks the action; anything that is not a known
 * action stays as written. `BoundAction` adds a binding for one scope and removes it at the end,
 * so tests do not leak bindings into each other.
 */
#include "src/ui/key_tokens.h"

#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/input/input_binding.h"
#include "engine/input/keys.h"

namespace game {
namespace {

using engine::input::Input;
using engine::input::InputBinding;

// An action of the input map bound to a key for as long as it lives.
struct BoundAction {
    // Erasing first drops bindings the action may already have, leaving this key as the only one.
    BoundAction(const char* action, char key) : name(action) {
        Input::map().erase_action(name);
        Input::map().add_action(name);
        Input::map().add_binding(name, InputBinding::key(key, engine::input::scancode_of_char(key)));
    }
    ~BoundAction() { Input::map().erase_action(name); }
    // Only the pointer is kept, so the string must outlive the object; the literals passed here
    // do.
    const char* name;
};

TEST(KeyTokens, TokensNamingActionsBecomeTheirKeysAndOthersStayAsWritten) {
    Input::map().erase_action("interact");
    const BoundAction horn("klaxon_test", 'h');
    struct Case {
        const char* text;
        const char* filled;
    };
    for (const Case& c : {
             Case{"Sans accolade", "Sans accolade"},
             Case{"Appuie sur {interact}", "Appuie sur E"},                 // not in the map: its default name
             Case{"{jump} puis {sprint}", "Espace puis Maj"},
             Case{"{phone}{home_edit}{home_colour}", "TabNC"},
             Case{"Klaxonne avec {klaxon_test} !", "Klaxonne avec H !"},     // a bound action: its key
             Case{"{inconnue} reste", "{inconnue} reste"},                   // no such action
             Case{"{Interact} {inter act} {x1}", "{Interact} {inter act} {x1}"},  // not tokens
             Case{"{}", "{}"},
             Case{"{{interact}}", "{E}"},
             Case{"ouverte {interact", "ouverte {interact"},
             Case{"€ {interact} é", "€ E é"},
         }) {
        EXPECT_EQ(KeyTokens::fill(c.text), c.filled) << c.text;
    }
}

TEST(KeyTokens, ABoundActionTakesItsKeyOverTheDefaultName) {
    {
        // The inner scope ends the binding before the last check, which therefore sees the default
        // name again.
        const BoundAction interact("interact", 'f');
        EXPECT_EQ(KeyTokens::fill("{interact}"), "F");
    }
    EXPECT_EQ(KeyTokens::fill("{interact}"), "E");
}

}  // namespace
}  // namespace game
