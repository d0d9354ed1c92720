/*
 * Drives the tile downloader and the ground-tile nodes against a real HTTP server on the loopback
 * interface, so sockets, files and threads all take part. The first group calls the downloader
 * directly and looks at the file it leaves or refuses to leave. The second puts tiles in a scene
 * tree, where showing a tile starts the load and the settings name the server. A result reaches a
 * tile only after the worker pool is idle and the main-thread queue has then been run, in that
 * order. Files live under the fixture's data folder.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "engine/core/scene_tree.h"
#include "engine/io/atomic_file.h"
#include "engine/io/http_get.h"
#include "engine/jobs/main_thread_queue.h"
#include "engine/jobs/worker_pool.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"
#include "src/services/settings_manager.h"
#include "src/systems/ground_tile.h"
#include "src/systems/raster_tiles.h"
#include "tests/support/data_folder_fixture.h"

using namespace game;

namespace {

// Each byte is 90, alpha included, so a picture is fully set by its size: 256 x 256 gives 262144
// raw bytes before encoding.
std::string png_of(int w, int h) {
    engine::io::Image img{w, h, 4, std::vector<uint8_t>(static_cast<size_t>(w * h * 4), 90)};
    return *engine::io::encode_png(img);
}

// A one-thread HTTP server on 127.0.0.1 that answers every request with the same bytes,
// optionally after a pause. It serves at most `max_requests` connections and stops by itself.
class LoopbackServer {
public:
    // By the time the constructor returns the socket is listening, so a client may connect at
    // once: its connection waits in the backlog until the thread accepts it.
    LoopbackServer(std::string answer, int pause_ms = 0, int max_requests = 4)
        : answer_(std::move(answer)), pause_ms_(pause_ms) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port, so tests running side by side do not collide.
        // getsockname() then reads back the port chosen, which url() needs.
        a.sin_port = 0;
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
        EXPECT_EQ(::listen(fd_, 4), 0);
        socklen_t len = sizeof(a);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // Started last, because serve() uses the listening socket.
        thread_ = std::thread([this, max_requests] { serve(max_requests); });
    }
    // The order matters: the flag lets the loop end, the join waits for it, and only then is the
    // socket closed, since the thread polls it until it stops.
    ~LoopbackServer() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    [[nodiscard]] std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/carte"; }
    [[nodiscard]] int requests() const { return requests_; }
    // The text is stored before the reply is sent, and without a lock. Read it only after the
    // download it belongs to has finished.
    [[nodiscard]] std::string last_request() const { return last_; }

private:
    // Ends on the stop flag, on the request limit or after ten seconds, whichever comes first. The
    // reply is sent with MSG_NOSIGNAL because a client that has timed out may have closed its end,
    // and a SIGPIPE would kill the whole test program.
    void serve(int max_requests) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!stop_ && requests_ < max_requests && std::chrono::steady_clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            // The 50 ms limit is what makes an idle server look at the stop flag again. A timeout
            // (0) and an error (-1) both go back to the loop condition.
            if (::poll(&p, 1, 50) <= 0) continue;
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            // Counted before the reply goes out, so a test that has its answer already sees the
            // request in the count.
            ++requests_;
            char buf[2048];
            const ssize_t n = ::recv(c, buf, sizeof(buf), 0);
            if (n > 0) last_.assign(buf, static_cast<size_t>(n));
            // The pause is slept in 10 ms slices, 150 of them for 1500 ms, so that the destructor
            // can cut it short instead of waiting for the rest.
            for (int waited = 0; waited < pause_ms_ && !stop_; waited += 10) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            (void)::send(c, answer_.data(), answer_.size(), MSG_NOSIGNAL);
            ::close(c);
        }
    }

    std::string answer_;
    int pause_ms_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::string last_;
    std::thread thread_;
};

// An empty length announces the true size of the body. Passing another one makes the header
// disagree with the body, as the truncated case does: half the bytes under the full length.
std::string answer(const std::string& body, const std::string& length = "") {
    const std::string len = length.empty() ? std::to_string(body.size()) : length;
    return "HTTP/1.0 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + len + "\r\n\r\n" + body;
}

class RasterTilesTest : public DataFolderTest {
protected:
    // The name matches tile {16, 1, 2}, which the tests below ask for.
    std::filesystem::path dest() const { return data / "user" / "tile_16_1_2.png"; }
};

TEST_F(RasterTilesTest, AcceptsAGoodTileAndWritesItWhole) {
    const std::string tile = png_of(256, 256);
    LoopbackServer server(answer(tile));
    ASSERT_TRUE(RasterTiles::download(server.url(), {16, 1, 2}, dest()));
    std::ifstream in(dest(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), tile);
    // rfind() from position 0 can match only at the very start, so this is a prefix test: the
    // request line must come first, with the tile's zoom, x and y appended to the server's base
    // path.
    EXPECT_EQ(server.last_request().rfind("GET /carte/16/1/2.png HTTP/1.0\r\n", 0), 0u) << server.last_request();
    EXPECT_FALSE(std::filesystem::exists(engine::io::tmp_path_of(dest())));
}

// The limits are 1 MiB and 400 ms. The oversized bodies are 2 MiB and 3 MiB, the second with no
// length to warn of it. The cut PNG has no length either, so only the picture itself shows that it
// is incomplete. The 2048 x 8 picture is just 65536 raw bytes, which leaves its width, not its
// weight, as the reason to refuse it.
TEST_F(RasterTilesTest, RefusesBadAnswersAndLeavesNoFile) {
    const std::string tile = png_of(256, 256);
    struct Case {
        const char* what;
        std::string reply;
        int pause_ms;
    } cases[] = {
        {"oversized, announced", answer(std::string(2u << 20, 'x')), 0},
        {"oversized, unannounced", "HTTP/1.0 200 OK\r\n\r\n" + std::string(3u << 20, 'x'), 0},
        {"truncated", answer(tile.substr(0, tile.size() / 2), std::to_string(tile.size())), 0},
        {"cut PNG without a length", "HTTP/1.0 200 OK\r\n\r\n" + tile.substr(0, tile.size() - 20), 0},
        {"not a PNG", answer("<html>pas de tuile</html>"), 0},
        {"too large a picture", answer(png_of(2048, 8)), 0},
        {"not found", "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n", 0},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 0},
        {"slow", answer(tile), 1500},
    };
    for (const Case& c : cases) {
        // A fresh server for each case, limited to one request. It is destroyed at the end of the
        // turn, outside the time measured.
        LoopbackServer server(c.reply, c.pause_ms, 1);
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_FALSE(RasterTiles::download(server.url(), {16, 1, 2}, dest(), {.max_bytes = 1u << 20, .timeout_ms = 400}))
            << c.what;
        // The bound sits between the 400 ms timeout and the 1500 ms pause of the slow case, so
        // passing it proves that the client gave up rather than waited for the reply.
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1200)) << c.what;
        EXPECT_FALSE(std::filesystem::exists(dest())) << c.what;
    }
}

// The refused addresses each break one rule: another scheme, a user name, a port above 65535 or
// left empty after the colon, a space or line break that would split the request line, and an
// empty host.
TEST_F(RasterTilesTest, OnlyPlainHttpAddressesAreUsed) {
    struct Case {
        const char* url;
        bool ok;
    } cases[] = {
        {"http://127.0.0.1:8080/base", true},
        {"http://tuiles.example/", true},
        {"http://[::1]:9000", true},
        {"https://127.0.0.1/", false},
        {"file:///etc/passwd", false},
        {"http://user@127.0.0.1/", false},
        {"http://127.0.0.1:99999/", false},
        {"http://127.0.0.1:/", false},
        {"http://127.0.0.1/a b", false},
        {"http://127.0.0.1/a\r\nX: y", false},
        {"http:///x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::io::parse_http_url(c.url).has_value(), c.ok) << c.url;
    // The base ends in a slash here, and the path expected below shows that it is not doubled.
    const auto url = RasterTiles::tile_url("http://127.0.0.1:8080/base/", {16, 32484, 22993});
    ASSERT_TRUE(url);
    EXPECT_EQ(url->path, "/base/16/32484/22993.png");
    EXPECT_EQ(url->port, 8080);
}

// Ground tiles in a tree with a null renderer; the settings name the server when a test says so.
class GroundTileTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        use_args({"--user-dir=" + (data / "user").string()});
        engine::World3D::install(&render_, &physics_);
        settings_ = tree_.root()->emplace_child<SettingsManager>();
    }
    // Pending downloads are finished and their results delivered while the tiles and settings
    // still exist. remove_child() hands back ownership, and the reset destroys the settings node
    // before the world is uninstalled.
    void TearDown() override {
        engine::jobs::WorkerPool::shared().wait_idle();
        engine::jobs::MainThreadQueue::shared().run();
        tree_.root()->remove_child(settings_).reset();
        engine::World3D::install(nullptr, nullptr);
        DataFolderTest::TearDown();
    }
    // The tree owns the tile; the pointer returned is borrowed. A tile starts hidden, so nothing
    // loads until a test shows it.
    GroundTile* add_tile(int x, int y, GroundTileSettings s = {}) {
        auto* t = tree_.root()->emplace_child<GroundTile>(s);
        t->set_tile(x, y);
        return t;
    }
    // Lets a download finish and hands its result to the main thread.
    static void settle() {
        // Waiting comes first: running the queue before the worker is done would miss the result
        // it posts.
        engine::jobs::WorkerPool::shared().wait_idle();
        engine::jobs::MainThreadQueue::shared().run();
    }
    // The stream is a temporary, so the file is flushed and closed before the function returns and
    // can be loaded at once.
    void put(const std::filesystem::path& p, const std::string& bytes) const {
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }

    // Declared before the tree, so destroyed after it: nodes still in the tree go while the render
    // server and the physics world exist.
    engine::render::RenderServer render_{engine::render::RenderServerSettings{.backend = engine::render::BackendChoice::null}};
    engine::physics::PhysicsWorld physics_;
    engine::SceneTree tree_;
    SettingsManager* settings_ = nullptr;
};

TEST_F(GroundTileTest, HiddenTilesTouchNothingAndShowingOneLoadsIt) {
    LoopbackServer server(answer(png_of(256, 256)));
    settings_->config.set(RasterTiles::SETTINGS_SECTION, RasterTiles::SETTINGS_KEY, server.url());
    GroundTile* t = add_tile(5, 6);
    EXPECT_TRUE(t->is_in_group(GroundTile::GROUP));
    EXPECT_FALSE(t->is_visible());
    // Settling before counting gives a wrongly started download the time to show up, which makes
    // the zero below meaningful.
    settle();
    EXPECT_EQ(server.requests(), 0);
    EXPECT_FALSE(t->loaded());
    t->set_visible(true);
    EXPECT_TRUE(t->downloading());
    settle();
    EXPECT_TRUE(t->loaded());
    EXPECT_EQ(server.requests(), 1);
    EXPECT_TRUE(std::filesystem::exists(RasterTiles::user_path({16, 5, 6})));
}

TEST_F(GroundTileTest, UserCopyWinsOverThePackedOneAndABrokenImageIsTriedAgain) {
    // The packed file is deliberately unreadable as an image, so a successful load can only have
    // come from the user copy.
    put(RasterTiles::packed_path({16, 1, 1}), "pas une image");
    put(RasterTiles::user_path({16, 1, 1}), png_of(4, 4));
    GroundTile* t = add_tile(1, 1);
    t->set_visible(true);
    EXPECT_TRUE(t->loaded());

    put(RasterTiles::packed_path({16, 2, 2}), "pas une image");
    t->set_tile(2, 2);  // visible: loads at once, and fails
    EXPECT_FALSE(t->loaded());
    EXPECT_NE(std::find(logged.begin(), logged.end(),
                        "GroundTile: impossible de charger l'image " + RasterTiles::packed_path({16, 2, 2}).string()),
              logged.end());
    put(RasterTiles::packed_path({16, 2, 2}), png_of(4, 4));
    // The tile is already visible, so it is hidden first; being shown again is what makes it retry
    // the repaired file.
    t->set_visible(false);
    t->set_visible(true);
    EXPECT_TRUE(t->loaded());
}

TEST_F(GroundTileTest, NoServerOrAnExportedBuildMakesNoRequest) {
    LoopbackServer server(answer(png_of(256, 256)));
    // Shown before any server is set, so it has no address to ask. Setting one afterwards does not
    // wake it: the count at the end is 1, for the last tile alone.
    GroundTile* unset = add_tile(7, 7);
    unset->set_visible(true);
    EXPECT_FALSE(unset->downloading());
    settings_->config.set(RasterTiles::SETTINGS_SECTION, RasterTiles::SETTINGS_KEY, server.url());
    GroundTileSettings exported_build;
    exported_build.exported = true;
    GroundTile* exported = add_tile(8, 8, exported_build);
    // The server is set by now and the tile has no file, so only the exported flag holds the
    // request back.
    exported->set_visible(true);
    settle();
    EXPECT_FALSE(exported->loaded());
    EXPECT_EQ(server.requests(), 0);
    // A hidden tile changed keeps its new image for its next showing.
    GroundTile* later = add_tile(9, 9);
    later->set_tile(10, 10);
    settle();
    EXPECT_EQ(server.requests(), 0);
    later->set_visible(true);
    settle();
    EXPECT_EQ(server.requests(), 1);
    EXPECT_NE(server.last_request().find("/16/10/10.png"), std::string::npos);
}

}  // namespace
