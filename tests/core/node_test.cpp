/*
 * Checks the node tree from the outside: which callbacks fire in which order, how paths and
 * searches resolve, and when nodes are freed. A small node subclass writes its callbacks into a
 * journal that the first test compares with the expected order. The tests share no state: each
 * builds its own SceneTree, and branches come and go through add_child and remove_child, which
 * pass ownership with unique_ptr.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene_tree.h"

using namespace engine;

namespace {

// Records its lifecycle calls into a shared journal.
class Probe : public Node {
public:
    Probe(std::string name, std::vector<std::string>* journal) : Node(std::move(name)), log_(journal) {}

protected:
    void _enter_tree() override { log_->push_back("enter " + name()); }
    void _ready() override { log_->push_back("ready " + name()); }
    void _exit_tree() override { log_->push_back("exit " + name()); }

private:
    // Not owned: the journal must outlive the probe, which may still write to it when its tree is
    // torn down. The test declares it before the tree, so it is destroyed after.
    std::vector<std::string>* log_;
};

std::unique_ptr<Probe> make_branch(std::vector<std::string>* journal) {
    auto a = std::make_unique<Probe>("A", journal);
    auto* b = a->emplace_child<Probe>("B", journal);
    b->emplace_child<Probe>("C", journal);
    a->emplace_child<Probe>("D", journal);
    return a;
}

}  // namespace

TEST(Node, LifecycleOrderEnterParentFirstReadyChildrenFirstExitChildrenFirst) {
    std::vector<std::string> journal;
    SceneTree tree;
    Node* a = tree.root()->add_child(make_branch(&journal));
    EXPECT_EQ(journal, (std::vector<std::string>{"enter A", "enter B", "enter C", "enter D", "ready C", "ready B",
                                                 "ready D", "ready A"}));
    journal.clear();
    // Exit is the exact reverse of enter. The returned pointer now owns the branch and keeps it
    // for the second entry.
    auto detached = tree.root()->remove_child(a);
    EXPECT_EQ(journal, (std::vector<std::string>{"exit D", "exit C", "exit B", "exit A"}));
    EXPECT_FALSE(detached->is_inside_tree());

    // Ready runs once: re-entering the tree only enters.
    journal.clear();
    tree.root()->add_child(std::move(detached));
    EXPECT_EQ(journal, (std::vector<std::string>{"enter A", "enter B", "enter C", "enter D"}));
}

TEST(Node, PathsAndLookups) {
    SceneTree tree;
    auto* main = tree.root()->emplace_child<Node>("Main");
    auto* nantes = main->emplace_child<Node>("Nantes");
    auto* map = nantes->emplace_child<Node>("Map");
    main->emplace_child<Node>("Player");

    struct Case {
        const Node* from;
        const char* path;
        const Node* expected;
    };
    const Case cases[] = {
        {main, "Nantes/Map", map},
        {map, "../../Player", main->find_child("Player")},
        {map, "/root/Main/Nantes", nantes},
        {map, "/wrong/Main", nullptr},
        {main, "Nantes/Nothing", nullptr},
        {main, "", main},
        {tree.root(), "Main/./Nantes/Map", map},
    };
    // A leading slash starts from the root, which is itself called root; an empty path gives the
    // starting node. A wrong root name or a missing child gives null.
    for (const Case& c : cases) EXPECT_EQ(c.from->get_node(c.path), c.expected) << c.path;
    EXPECT_EQ(main->find_child("Map"), nullptr);
    EXPECT_EQ(main->find_child("Map", true), map);
    EXPECT_TRUE(main->is_ancestor_of(map));
    EXPECT_FALSE(map->is_ancestor_of(main));
}

TEST(Node, WeakRefDiesWithTheNodeAtTheEndOfTheFrame) {
    SceneTree tree;
    auto* n = tree.root()->emplace_child<Node>("Doomed");
    n->emplace_child<Node>("Child");
    ObjectRef<Node> ref(n);
    ObjectRef<Node> child_ref(n->child(0));
    n->queue_free();
    EXPECT_TRUE(ref.alive()) << "queue_free waits for the end of the frame";
    // One frame: the queued node is freed at its end and takes its child along. From here n
    // dangles, and only the refs may be asked.
    tree.iteration(1.0 / 60);
    EXPECT_FALSE(ref.alive());
    EXPECT_FALSE(child_ref.alive());
    EXPECT_EQ(tree.root()->child_count(), 0u);
}

TEST(Node, MetadataAndGroupsOutsideTheTree) {
    auto n = std::make_unique<Node>("N");
    n->set_meta("buildings", 12);
    n->add_to_group("tiles");
    EXPECT_EQ(n->get_meta("buildings"), 12);
    EXPECT_TRUE(n->get_meta("absent").is_null());
    SceneTree tree;
    EXPECT_EQ(tree.group_size("tiles"), 0u);
    Node* in = tree.root()->add_child(std::move(n));
    EXPECT_EQ(tree.first_in_group("tiles"), in) << "groups joined outside the tree register on entering it";
    in->remove_from_group("tiles");
    EXPECT_EQ(tree.first_in_group("tiles"), nullptr);
}

TEST(Node, ExitCallbacksThatReshapeTheParentDoNotBreakTheRemoval) {
    SceneTree tree;
    Node* parent = tree.root()->emplace_child<Node>("Parent");
    parent->emplace_child<Node>("Before");
    Node* leaving = parent->emplace_child<Node>("Leaving");
    // Leaving drops debris beside itself and takes its elder sibling with it.
    leaving->tree_exiting.connect([parent] {
        // This runs inside remove_child. 32 additions and the loss of an elder sibling change the
        // size and the order of the child list, so a position taken before the signal would be out
        // of date.
        for (int i = 0; i < 32; ++i) parent->emplace_child<Node>("Debris");
        parent->remove_child(parent->find_child("Before")).reset();
    });
    std::unique_ptr<Node> removed = parent->remove_child(leaving);
    ASSERT_EQ(removed.get(), leaving);
    EXPECT_EQ(parent->child_count(), 32u);
    EXPECT_EQ(parent->find_child("Leaving"), nullptr);
}
