// The road network file read into streets: links joined into chains between junctions, one-way
// streets told from two-way ones by their links, lanes and widths from the road class.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "tools/citygen/road_network.h"

namespace citygen {
namespace {

// The fourteen tab-separated columns that link() fills in this same order. A change to one must be
// matched in the other, or the rows no longer fit their header.
const std::string HEADER =
    "from_node\tto_node\tfrom_lat\tfrom_lon\tto_lat\tto_lon\tlength_m\tlanes\tfreespeed_kmh\toneway\tmodes\tosm_way_id\thighway\tosm_name\n";

// One directed row. Its oneway column is 1 even on the streets the tests expect to be two-way, so
// the parser can only tell those by finding a link back.
std::string link(int from, int to, double lanes, double speed, long way, const std::string& highway, const std::string& name) {
    // Nodes stand 0.001 degrees apart along a line of longitude.
    const auto lat = [](int n) { return std::to_string(47.2 + 0.001 * (n % 100)); };
    // Whole hundreds in a node's number move it east, by integer division: 103 gives 47.203,
    // -1.549 and 203 gives 47.203, -1.548, so 3, 103 and 203 form a row running east.
    const auto lon = [](int n) { return std::to_string(-1.55 + 0.001 * (n / 100)); };
    return std::to_string(from) + "\t" + std::to_string(to) + "\t" + lat(from) + "\t" + lon(from) + "\t" + lat(to) + "\t" +
           lon(to) + "\t111.3\t" + std::to_string(lanes) + "\t" + std::to_string(speed) + "\t1\tcar,car_passenger\t" +
           std::to_string(way) + "\t" + highway + "\t" + name + "\n";
}

// Collects what the parser logs, so that a test can count its warnings as well as check its
// result.
class Warnings : public ::testing::Test {
protected:
    void SetUp() override {
        // The view is copied into a string because its text need not outlive the call. The sink
        // holds this fixture's address, so TearDown must clear it before the fixture is destroyed.
        engine::log::set_sink([this](engine::log::Level, bool, std::string_view line) { lines.emplace_back(line); });
    }
    void TearDown() override { engine::log::clear_sink(); }
    std::vector<std::string> lines;
};

using RoadNetworkParse = Warnings;

TEST_F(RoadNetworkParse, JoinsLinksIntoStreetsBetweenJunctions) {
    // Rue A: two-way 1 - 2 - 3 - 4, with Rue B leaving node 3 one way (3 -> 103 -> 203), so
    // Rue A breaks at its junction with Rue B.
    std::string text = HEADER;
    // Each pair is written in both directions with one lane each way, which is why Rue A is
    // expected to be two-way with 2 lanes.
    for (const auto& [a, b] : std::vector<std::pair<int, int>>{{1, 2}, {2, 3}, {3, 4}}) {
        text += link(a, b, 1, 30, 10, "residential", "Rue A");
        text += link(b, a, 1, 30, 10, "residential", "Rue A");
    }
    text += link(3, 103, 2, 50, 20, "primary_link", "Rue B");
    text += link(103, 203, 2, 50, 20, "primary_link", "Rue B");
    text += link(7, 7, 1, 30, 30, "service", "");  // a link onto its own node is left out
    const auto net = parse_road_network(text);
    ASSERT_TRUE(net.has_value());
    // The link from node 7 to itself is dropped without a warning, unlike an unreadable line.
    EXPECT_TRUE(lines.empty());
    ASSERT_EQ(net->streets.size(), 3U);
    std::vector<std::size_t> a_lengths;
    for (const NetworkStreet& s : net->streets) {
        SCOPED_TRACE(s.name);
        ASSERT_EQ(s.points.size(), s.nodes.size());
        if (s.name == "Rue A") {
            EXPECT_EQ(s.way, 10U);
            EXPECT_EQ(s.oneway, 0);
            EXPECT_EQ(s.lanes, 2);
            EXPECT_EQ(s.kind, RoadKind::residential);
            EXPECT_EQ(s.maxspeed, 30);
            a_lengths.push_back(s.nodes.size());
            // A two-way street may be laid from either end, so node 3 is accepted at the front or
            // the back.
            EXPECT_TRUE(s.nodes.front() == 3 || s.nodes.back() == 3);
        } else {
            // One way, laid along its traffic.
            EXPECT_EQ(s.name, "Rue B");
            EXPECT_EQ(s.oneway, 1);
            EXPECT_EQ(s.lanes, 2);
            EXPECT_EQ(s.kind, RoadKind::primary);
            EXPECT_EQ(s.highway, "primary_link");
            EXPECT_EQ(s.nodes, (std::vector<std::uint64_t>{3, 103, 203}));
            EXPECT_NEAR(s.points.front().lat, 47.203, 1e-9);
            EXPECT_NEAR(s.points.back().lon, -1.548, 1e-9);
        }
    }
    // The order of the streets is left open, hence the sort: 3 - 4 has two nodes and 1 - 2 - 3 has
    // three.
    std::sort(a_lengths.begin(), a_lengths.end());
    EXPECT_EQ(a_lengths, (std::vector<std::size_t>{2, 3}));
    EXPECT_NEAR(net->west, -1.55, 1e-9);
    EXPECT_NEAR(net->east, -1.548, 1e-9);
    // Longitude comes first. The first point lies between the network's west and east edges, the
    // second 0.001 degrees past the east one.
    EXPECT_TRUE(net->covers({-1.549, 47.202}));
    EXPECT_FALSE(net->covers({-1.547, 47.202}));
}

TEST_F(RoadNetworkParse, DamagedLinesAreSkippedWithOneWarningAndAForeignFileIsRefused) {
    // Two good links alternate with two damaged lines, so reading has to carry on after a bad one.
    // Both are counted in a single warning.
    std::string text = HEADER + link(1, 2, 1, 30, 10, "residential", "Rue A") + "1\t2\tnot a number\n" +
                       link(2, 1, 1, 30, 10, "residential", "Rue A") + "\t\t\t\n";
    const auto net = parse_road_network(text);
    ASSERT_TRUE(net.has_value());
    EXPECT_EQ(net->links, 2U);
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_NE(lines[0].find("2 lignes illisibles"), std::string::npos);
    EXPECT_FALSE(parse_road_network("lon\tlat\n1\t2\n").has_value());
    // The right header is not enough: with no readable link under it, the file is refused as well.
    EXPECT_FALSE(parse_road_network(HEADER + "garbage\n").has_value());
    EXPECT_FALSE(read_road_network("/nonexistent/roads.tsv.zst").has_value());
}

// Width is not simply lanes times a constant: four primary lanes take 14 m, 3.5 m each, yet a
// single one-way primary lane is given 6.5 m.
TEST(RoadNetworkWidth, FollowsLanesAndClass) {
    struct Case {
        RoadKind kind;
        int lanes;
        bool oneway;
        double width;
    };
    for (const Case& c : std::vector<Case>{{RoadKind::primary, 4, false, 14.0},
                                           {RoadKind::primary, 1, true, 6.5},
                                           {RoadKind::secondary, 2, false, 6.5},
                                           {RoadKind::residential, 2, false, 5.8},
                                           {RoadKind::residential, 1, true, 3.5},
                                           {RoadKind::service, 1, true, 3.0}}) {
        EXPECT_DOUBLE_EQ(carriageway_width(c.kind, c.lanes, c.oneway), c.width) << static_cast<int>(c.kind) << " " << c.lanes;
    }
    EXPECT_EQ(kind_of_highway("secondary_link"), RoadKind::secondary);
    EXPECT_EQ(kind_of_highway("living_street"), RoadKind::living_street);
    // A busway is read as residential, while a _link takes the class of the road it belongs to.
    EXPECT_EQ(kind_of_highway("busway"), RoadKind::residential);
}

}  // namespace
}  // namespace citygen
