/*
 * Runs the full-screen city map: opening and closing, the cursor, panning and zooming, the lists
 * shown on it, and the drawing. The view is held as a world centre, a scale in metres per pixel
 * and a cursor in screen pixels, and conversions between ground and screen go through these.
 * Setters and view changes mostly end in refresh(), which copies the view into a snapshot that
 * draw_map() hands to the shader. open() builds the placement and texture size on first use, and
 * bounds() stays empty until then. Choices leave through the signals point_chosen and confirmed.
 */
#include "src/ui/city_map.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/io/file_system.h"
#include "engine/jobs/main_thread_queue.h"
#include "engine/jobs/worker_pool.h"
#include "engine/map/map_coords.h"
#include "engine/os/folders.h"
#include "engine/os/machine.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/node3d.h"
#include "engine/scene3d/world3d.h"
#include "src/player/contracts/player_character.h"
#include "src/systems/terrain_manager.h"
#include "src/ui/city_map_input.h"
#include "src/ui/city_map_math.h"
#include "src/ui/city_map_shader.h"
#include "src/ui/minimap.h"
#include "src/ui/minimap_math.h"
#include "src/ui/phone_app.h"
#include "src/ui/phone_menu_theme.h"

namespace game {
namespace {

using engine::input::Input;
using engine::input::MouseMode;

// Falls back to the relative path, so callers still have a name to try and to show in a warning.
std::filesystem::path data_file(const char* relative) {
    const std::optional<std::filesystem::path> path = engine::os::Folders::data_path(relative);
    return path ? *path : std::filesystem::path(relative);
}

// The width and height a PNG file's header states; (0, 0) when it is no PNG.
glm::ivec2 png_size(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char h[24] = {};
    // The first 24 bytes are enough: an 8-byte signature, the IHDR chunk's length and type, then
    // width at byte 16 and height at byte 20.
    if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return {0, 0};
    static constexpr unsigned char SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!std::equal(SIGNATURE, SIGNATURE + 8, h) || !std::equal(h + 12, h + 16, "IHDR")) return {0, 0};
    const auto be = [&](int at) {
        // PNG integers are big-endian: the bytes 00 00 10 00 read as 4096.
        return std::uint32_t{h[at]} << 24 | std::uint32_t{h[at + 1]} << 16 | std::uint32_t{h[at + 2]} << 8 | h[at + 3];
    };
    const std::uint32_t w = be(16), ht = be(20);
    const auto side = static_cast<std::uint32_t>(MinimapIndex::MAX_SIDE);
    // Checked while still unsigned, so the casts to int below cannot overflow.
    if (w == 0 || ht == 0 || w > side || ht > side) return {0, 0};
    return {static_cast<int>(w), static_cast<int>(ht)};
}

// A world point [x, z] of a record's key.
std::optional<glm::dvec2> point_of(const engine::io::Json& record, const char* key) {
    // Each form is tested before it is read, so a malformed record gives nullopt instead of an
    // exception.
    if (!record.is_object()) return std::nullopt;
    const auto it = record.find(key);
    if (it == record.end() || !it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number()) {
        return std::nullopt;
    }
    const glm::dvec2 p((*it)[0].get<double>(), (*it)[1].get<double>());
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
    return p;
}

std::string text_of(const engine::io::Json& record, const char* key, const char* fallback = "") {
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string(fallback);
}

bool contains(const engine::ui::Rect& r, glm::dvec2 p) {
    // The right and bottom edges are outside, so a point on the border of two touching rectangles
    // belongs to one only.
    return p.x >= r.x && p.y >= r.y && p.x < r.x + r.width && p.y < r.y + r.height;
}

}  // namespace

CityMap::CityMap() : CanvasItem(NODE_NAME, LAYER) { set_visible(false); }

CityMap::~CityMap() {
    // _exit_tree() zeroes the handle, so a handler already removed there is not removed again. The
    // handler captures this and must not outlive the map.
    if (input_handler_) Input::remove_event_handler(input_handler_);
}

void CityMap::_enter_tree() {
    add_to_group(GROUP);
    // Runs while paused, to hide itself and show again.
    set_process_mode(engine::ProcessMode::always);
    // A map that enters the tree while open goes on processing; a closed one stays idle.
    set_process(open_);
    if (!input_handler_) {
        input_handler_ = Input::add_event_handler([this](const engine::input::InputEvent& e) {
            (void)CityMapInput::handle(*this, e);
        });
    }
}

void CityMap::_exit_tree() {
    if (input_handler_) Input::remove_event_handler(input_handler_);
    input_handler_ = 0;
}

bool CityMap::paused() const { return tree() && tree()->is_paused(); }

void CityMap::build() {
    // Set at once, so open() does this work a single time even when a file cannot be read.
    built_ = true;
    // An unreadable placement file leaves the texture at the default placement, without a word:
    // the minimap already warns about it.
    const std::optional<std::string> text = engine::io::read_file(data_file(MinimapIndex::MAP_META_PATH));
    if (text) {
        const engine::io::JsonParse parsed = engine::io::try_parse_json(*text);
        // A file that parses but holds no valid placement also ends at the default one.
        if (parsed.value) placement_ = MinimapIndex::parse_placement(*parsed.value).value_or(MinimapPlacement{});
    }
    // For example, 200 px for a 100 m tile would give 2 texels per metre.
    texels_per_m_ = placement_.px_per_tile / engine::map::TILE_SIZE;
    // Read from the header alone, so bounds() knows the map's extent without decoding the image.
    texture_size_ = png_size(data_file(MinimapIndex::MAP_TEXTURE));
    view_.set_theme({&MenuTheme::font(), MenuTheme::title_label(), MenuTheme::muted_label()});
    load_texture();
}

Minimap* CityMap::minimap() const { return tree() ? tree()->first_in_group<Minimap>(Minimap::GROUP) : nullptr; }

void CityMap::load_texture() {
    // Only a run with a screen needs the texels; they are decoded on a worker, the image is large.
    // Beside a minimap the map draws the minimap's copy: the texture is not read twice.
    if (engine::os::Machine::is_headless() || texture_size_.x == 0 || minimap()) return;
    const std::filesystem::path path = data_file(MinimapIndex::MAP_TEXTURE);
    // The job may finish after the map is gone, so it holds a reference it can test instead of
    // this.
    const engine::ObjectRef<CityMap> self(this);
    (void)engine::jobs::WorkerPool::shared().submit("CityMap : carte", [path, self] {
        const std::optional<std::string> bytes = engine::io::read_file(path);
        std::optional<engine::io::Image> read = bytes ? MinimapIndex::decode_index(*bytes) : std::nullopt;
        if (!read) {
            engine::log::warning("CityMap", engine::format("%s illisible", path.string().c_str()));
            return;
        }
        // Shared, so that copying the posted task does not copy the texels.
        auto index = std::make_shared<engine::io::Image>(std::move(*read));
        engine::jobs::post_to_main([self, index] {
            // Runs on the main thread, so map_index_ needs no lock. draw_map() uploads it at the
            // next draw.
            if (CityMap* map = self.get()) map->map_index_ = std::move(*index);
        });
    });
}

// Also valid on a map already open: the view, selection and texts start over, but the pointer mode
// is not saved again and opened is not emitted.
void CityMap::open(glm::dvec2 around, const CityMapOptions& options) {
    if (!built_) build();
    title_ = options.title;
    hints_ = options.hints;
    hint_line_.clear();
    for (size_t i = 0; i < hints_.size(); ++i) hint_line_ += (i ? CityMapView::SEPARATOR : "") + hints_[i];
    center_world_ = CityMapMath::clamp_center(around, bounds());
    // At a ui scale of 2 a pixel spans half as many metres, so elements and ground grow together.
    m_per_px_ = M_PER_PX_OPENING / ui_scale();
    cursor_ = screen() * 0.5;
    selected_ = -1;
    first_row_ = 0;
    // Infinity stands for no point chosen yet; activate() tests for it.
    chosen_ = glm::dvec2(std::numeric_limits<double>::infinity());
    hovered_ = -1;
    if (!open_) {
        open_ = true;
        // Saved only on the change from closed to open; a second open() would otherwise record the
        // map's own visible mode, and close() would restore that.
        mouse_mode_before_ = Input::mouse_mode();
        Input::set_mouse_mode(MouseMode::visible);
        set_visible(!paused());
        set_process(true);
        // open_ is already true here, so a listener that fills the map from this signal gets its
        // refreshes through.
        opened.emit();
    }
    refresh();
}

void CityMap::close() {
    if (!open_) return;
    // Cleared first, so a refresh asked for from here on does nothing.
    open_ = false;
    dragging_ = false;
    set_visible(false);
    set_process(false);
    clear();
    // Whoever paused the game owns the pointer now.
    if (!paused()) Input::set_mouse_mode(mouse_mode_before_);
    closed.emit();
}

// Empties what belongs to one opening. The points of interest in pois_ are left untouched here.
void CityMap::clear() {
    info_.clear();
    places_.clear();
    route_.clear();
    markers_.clear();
    can_confirm_ = false;
    confirm_label_.clear();
    selected_ = -1;
    first_row_ = 0;
}

// Turns records into map items, skipping with a warning those without a valid "xz". The row text
// and distance are filled only for the places list; the original record is kept to be handed back
// by choose().
std::vector<CityMapItem> CityMap::items_of(std::span<const engine::io::Json> items, bool place) const {
    std::vector<CityMapItem> out;
    out.reserve(items.size());
    for (const engine::io::Json& record : items) {
        // This also proves that the record is an object, which the find() calls below rely on.
        const std::optional<glm::dvec2> xz = point_of(record, "xz");
        if (!xz) {
            const std::string text = engine::io::dump_json(record);
            engine::log::warning("CityMap", engine::format("entrée ignorée (%s)", text.c_str()));
            continue;
        }
        CityMapItem item{.xz = *xz, .label = text_of(record, "label"), .kind = {}, .row_text = {}, .distance = {},
                         .record = record};
        // "type" takes precedence: "kind" is read only when the record has no "type" at all.
        item.kind = record.contains("type") ? text_of(record, "type") : text_of(record, "kind");
        if (place) {
            item.row_text = (item.kind == "recent" ? "↺ " : "") + item.label;
            const auto m = record.find("m");
            // A missing or non-numeric "m" is shown as a distance of zero.
            item.distance = PhoneApp::format_distance(m != record.end() && m->is_number() ? m->get<double>() : 0.0);
        }
        out.push_back(std::move(item));
    }
    return out;
}

void CityMap::set_places(std::span<const engine::io::Json> items) {
    places_ = items_of(items, true);
    // The old index and scroll position refer to the list just replaced.
    selected_ = -1;
    first_row_ = 0;
    refresh();
}

void CityMap::set_pois(std::span<const engine::io::Json> items) {
    pois_ = items_of(items, false);
    // hovered_ is an index into pois_, so it must be found again before anything uses it with the
    // new list.
    update_hover();
    refresh();
}

void CityMap::set_route(std::span<const glm::dvec2> points) {
    route_.assign(points.begin(), points.end());
    refresh();
}

void CityMap::set_markers(std::span<const engine::io::Json> items) {
    markers_ = items_of(items, false);
    for (CityMapItem& m : markers_) {
        if (m.kind.empty()) m.kind = "destination";
    }
    refresh();
}

void CityMap::set_info(std::span<const std::string> lines, std::string_view confirm) {
    info_.assign(lines.begin(), lines.end());
    // An empty label means no button, and activate() then cannot confirm.
    can_confirm_ = !confirm.empty();
    confirm_label_ = confirm;
    refresh();
}

// Fits a world rectangle into the part of the screen left free by the panels. An empty rectangle
// leaves the view as it is.
void CityMap::frame(const engine::geom::Rect2& rect) {
    if (rect.is_empty()) return;
    const glm::dvec2 s = screen();
    const double k = ui_scale();
    // At 1920 by 1080 and a ui scale of 1 this is 1460 by 756 px. The floor of 200 keeps the
    // divisions below sound on a tiny window.
    const glm::dvec2 usable(std::max(s.x - 460.0 * k, 200.0), std::max(0.7 * s.y, 200.0));
    const glm::dvec2 size = rect.max - rect.min;
    // The tighter axis decides, with a 15% margin. In that 1460 by 756 area, 2920 m by 756 m gives
    // max(2, 1) * 1.15 = 2.3 m per pixel, before the zoom limits.
    const double scale = std::clamp(std::max(size.x / usable.x, size.y / usable.y) * 1.15, M_PER_PX_CLOSEST / k,
                                    M_PER_PX_FARTHEST / k);
    // Taken before the view changes, so that the cursor can be put back over the same ground
    // below.
    const glm::dvec2 cursor_at = cursor_world();
    // Moving the centre 190 scaled pixels toward -x shows the rectangle right of the middle, clear
    // of the list.
    center_world_ = CityMapMath::clamp_center(rect.center() - glm::dvec2(190.0 * k * scale, 0.0), bounds());
    m_per_px_ = scale;
    cursor_ = to_screen(cursor_at);
    update_hover();
    refresh();
}

// Moves the cursor within an inner area and pans the map with whatever goes past its border. The
// left border also leaves room for the list.
void CityMap::move_cursor(glm::dvec2 delta) {
    const glm::dvec2 s = screen();
    const double k = ui_scale();
    const glm::dvec2 lo(EDGE_SHARE * s.x + LIST_W * k, EDGE_SHARE * s.y);
    const glm::dvec2 hi((1.0 - EDGE_SHARE) * s.x, (1.0 - EDGE_SHARE) * s.y);
    const glm::dvec2 target = cursor_ + delta;
    const glm::dvec2 held = glm::clamp(target, lo, hi);
    const glm::dvec2 leftover = target - held;
    const glm::dvec2 before = center_world_;
    // Example: 10 px past the border at 2 m per pixel pans the centre by 20 m.
    center_world_ = CityMapMath::clamp_center(center_world_ + leftover * m_per_px_, bounds());
    // What the bounds kept from panning moves the cursor on, up to the screen's edges.
    const glm::dvec2 unpanned = leftover - (center_world_ - before) / m_per_px_;
    // If the bounds allowed only 12 of those 20 m, the remaining 8 m move the cursor 4 px further.
    cursor_ = glm::clamp(held + unpanned, glm::dvec2(0.0), s);
    // A hand-moved cursor no longer stands on the selected place, and choose() would otherwise
    // still prefer that place.
    selected_ = -1;
    update_hover();
    refresh();
}

void CityMap::zoom(double factor, glm::dvec2 anchor) {
    const double k = ui_scale();
    // A factor below 1 zooms in. The limits are applied before the new centre is worked out, so
    // the centre matches the scale really used; at a limit, zooming further leaves both unchanged.
    const double to = std::clamp(m_per_px_ * factor, M_PER_PX_CLOSEST / k, M_PER_PX_FARTHEST / k);
    center_world_ = CityMapMath::clamp_center(CityMapMath::zoom_about(center_world_, m_per_px_, to, anchor, screen()),
                                              bounds());
    m_per_px_ = to;
    update_hover();
    refresh();
}

void CityMap::select_place(int index) {
    if (places_.empty()) return;
    const int n = static_cast<int>(places_.size());
    // Wraps both ways. With five places, 5 becomes 0, and -1 becomes 4: the remainder of a
    // negative number is negative in C++, hence the added n.
    selected_ = ((index % n) + n) % n;
    first_row_ = CityMapMath::list_window(selected_, n, first_row_, ROWS);
    const glm::dvec2 s = screen();
    const double k = ui_scale();
    // The part of the screen right of the list, less the edge margins, where a selected place
    // counts as in view.
    const engine::ui::Rect area{static_cast<float>(LIST_W * k + EDGE_SHARE * s.x), static_cast<float>(EDGE_SHARE * s.y),
                                static_cast<float>((1.0 - 2.0 * EDGE_SHARE) * s.x - LIST_W * k),
                                static_cast<float>((1.0 - 2.0 * EDGE_SHARE) * s.y)};
    const glm::dvec2 place = places_[static_cast<size_t>(selected_)].xz;
    if (!contains(area, to_screen(place))) {
        const glm::dvec2 middle(area.x + area.width * 0.5, area.y + area.height * 0.5);
        // Only a place outside the area moves the map. The centre is offset so that the place
        // lands in the middle of the free area, not of the whole screen.
        center_world_ = CityMapMath::clamp_center(place - (middle - s * 0.5) * m_per_px_, bounds());
    }
    // Computed after any pan, since to_screen() depends on the centre.
    cursor_ = to_screen(place);
    // The selection now decides what choose() returns, so no point of interest stays marked as
    // hovered.
    hovered_ = -1;
    refresh();
}

// The first activation chooses the point under the cursor. A second one close to it confirms,
// provided set_info() gave a confirm label in the meantime; anywhere else it chooses anew.
void CityMap::activate() {
    // In pixels, a move of exactly 3 px never read as 2.999… by the rounding of the conversions.
    const bool on_chosen =
        std::isfinite(chosen_.x) && glm::length(to_screen(chosen_) - cursor_) < CONFIRM_REACH - 1e-6;
    if (can_confirm_ && on_chosen) {
        confirmed.emit();
        return;
    }
    choose();
}

// The selected place goes first, then the hovered point of interest, then the bare ground under
// the cursor, sent with an empty record.
void CityMap::choose() {
    const CityMapItem* place = nullptr;
    if (selected_ >= 0 && selected_ < static_cast<int>(places_.size())) {
        place = &places_[static_cast<size_t>(selected_)];
    } else if (hovered_ >= 0 && hovered_ < static_cast<int>(pois_.size())) {
        place = &pois_[static_cast<size_t>(hovered_)];
    }
    // Set before the signal, so a listener's set_info() already applies to this point. It keeps
    // the cursor's position even when the signal carries the place's own, since activate()
    // measures from the cursor.
    chosen_ = cursor_world();
    // Copies: a listener may refill the map.
    if (place) {
        const glm::dvec2 xz = place->xz;
        const engine::io::Json record = place->record;
        point_chosen.emit(xz, record);
    } else {
        point_chosen.emit(chosen_, engine::io::empty_object());
    }
}

void CityMap::point_at(glm::dvec2 px, bool drop) {
    cursor_ = px;
    // Without drop the selection survives the pointer's move, and choose() still returns the
    // selected place.
    if (drop) selected_ = -1;
    update_hover();
    refresh();
}

void CityMap::drag_by(glm::dvec2 motion) {
    // Subtracted so that the ground follows the pointer: dragging 10 px right at 2 m per pixel
    // moves the centre 20 m toward -x. The snapshot is not renewed here; the change shows at the
    // next refresh.
    center_world_ = CityMapMath::clamp_center(center_world_ - motion * m_per_px_, bounds());
}

void CityMap::drop_selection() {
    selected_ = -1;
    update_hover();
}

// Finds the nearest point of interest within POI_REACH scaled pixels of the cursor. Distances are
// in pixels, so the reach on the ground widens as the map zooms out. On a tie the first one stays.
void CityMap::update_hover() {
    hovered_ = -1;
    double best = POI_REACH * ui_scale();
    for (size_t i = 0; i < pois_.size(); ++i) {
        const double d = glm::length(to_screen(pois_[i].xz) - cursor_);
        if (d < best) {
            best = d;
            hovered_ = static_cast<int>(i);
        }
    }
}

engine::geom::Rect2 CityMap::bounds() const {
    // An empty rectangle tells callers that the map's extent is not known.
    if (!built_ || texture_size_.x <= 0 || texture_size_.y <= 0) return {};
    const glm::dvec2 origin = MinimapMath::map_origin_world(placement_.tile_min, TerrainManager::reference_position(),
                                                            engine::map::TILE_SIZE);
    // Texels divided by texels per metre: 4096 texels at 2 per metre cover 2048 m.
    return {origin, origin + glm::dvec2(texture_size_) / texels_per_m_};
}

glm::dvec2 CityMap::cursor_world() const {
    return CityMapMath::screen_to_world(cursor_, center_world_, m_per_px_, screen());
}

glm::dvec2 CityMap::to_screen(glm::dvec2 world) const {
    return CityMapMath::world_to_screen(world, center_world_, m_per_px_, screen());
}

glm::dvec2 CityMap::screen() const {
    const engine::render::RenderServer* render = tree() ? engine::World3D::current().render : nullptr;
    const glm::ivec2 size = render ? render->window_size() : glm::ivec2(0);
    // Outside the tree, or without a renderer or a window size, a fixed size keeps the conversions
    // and the scale usable.
    return size.x > 0 && size.y > 0 ? glm::dvec2(size) : glm::dvec2(1920.0, 1080.0);
}

double CityMap::ui_scale() const { return CityMapMath::ui_scale(screen()); }

std::optional<engine::ui::Rect> CityMap::list_rect() const {
    if (places_.empty()) return std::nullopt;
    const auto k = static_cast<float>(ui_scale());
    const int rows = std::min(static_cast<int>(places_.size()), ROWS);
    // The panel grows with the list up to ROWS rows; the 52 covers the heading above them and the
    // space below.
    return engine::ui::Rect{24 * k, 96 * k, static_cast<float>(LIST_W) * k,
                            (static_cast<float>(rows * ROW_H) + 52) * k};
}

int CityMap::visible_rows() const {
    // Fewer than ROWS when the list is short or first_row_ is near its end.
    return std::clamp(static_cast<int>(places_.size()) - first_row_, 0, ROWS);
}

// i counts from the top of the panel, not from the start of places_; add first_row_ to reach the
// place. At a ui scale of 1, row 0 starts at (32, 144).
engine::ui::Rect CityMap::row_rect(int i) const {
    const auto k = static_cast<float>(ui_scale());
    const float width = static_cast<float>(LIST_W) * k;
    return {24 * k + 8 * k, 96 * k + (48 + static_cast<float>(ROW_H) * static_cast<float>(i)) * k, width - 16 * k,
            40 * k};
}

std::optional<engine::ui::Rect> CityMap::info_rect() const {
    if (info_.empty()) return std::nullopt;
    const glm::dvec2 s = screen();
    const auto k = static_cast<float>(ui_scale());
    // Two lines with a confirm button give 26 + 60 + 64 = 150 px at a ui scale of 1.
    const float h = (26.0f + 30.0f * static_cast<float>(info_.size()) + (can_confirm_ ? 64.0f : 0.0f)) * k;
    const float w = 560 * k;
    // Centred, then moved 95 px right because of the list. On 1920 by 1080 at a ui scale of 1, a
    // 150 px box starts at (775, 866).
    return engine::ui::Rect{(static_cast<float>(s.x) - w) / 2 + 95 * k, static_cast<float>(s.y) - 64 * k - h, w, h};
}

std::optional<engine::ui::Rect> CityMap::confirm_rect() const {
    const std::optional<engine::ui::Rect> box = info_rect();
    if (!box || !can_confirm_) return std::nullopt;
    const auto k = static_cast<float>(ui_scale());
    // Sits in the 64 px that info_rect() adds for it: 46 px high, with 14 px left below. The two
    // methods must change together.
    return engine::ui::Rect{box->x + 20 * k, box->y + box->height - 60 * k, box->width - 40 * k, 46 * k};
}

void CityMap::_process(double delta) {
    if (!open_) return;
    const bool hide = paused();
    // Equality means the visibility is the opposite of what is wanted, so it is set only on a
    // change.
    if (is_visible() == hide) set_visible(!hide);
    if (hide) return;
    // Other code may take the pointer while the map is open; it is made visible again each frame,
    // but not during a pause, when the return above comes first.
    if (Input::mouse_mode() != MouseMode::visible) Input::set_mouse_mode(MouseMode::visible);
    since_refresh_ms_ += delta * 1000.0;
    // Renews the snapshot even without input, so the player's marker and the night shade keep up.
    if (since_refresh_ms_ >= REDRAW_MS) refresh();
}

void CityMap::refresh() {
    // Lets the setters be called on a closed map: they store their data, and open() takes the
    // snapshot.
    if (!open_) return;
    take_snapshot();
    ++refreshes_;
    since_refresh_ms_ = 0.0;
}

void CityMap::take_snapshot() {
    const glm::dvec2 origin = MinimapMath::map_origin_world(placement_.tile_min, TerrainManager::reference_position(),
                                                            engine::map::TILE_SIZE);
    snapshot_.center_texel = glm::vec2(MinimapMath::world_to_map(center_world_, origin, texels_per_m_));
    snapshot_.view_size = glm::vec2(screen());
    // Metres per pixel times texels per metre: 2 and 2 give 4 texels per screen pixel.
    snapshot_.texels_per_pixel = static_cast<float>(m_per_px_ * texels_per_m_);
    const Minimap* minimap = tree() ? tree()->first_in_group<Minimap>(Minimap::GROUP) : nullptr;
    // Night comes from the minimap; without one the map is drawn as by day.
    snapshot_.night = minimap ? static_cast<float>(std::max(minimap->night(), 0.0)) : 0.0f;
    const auto* player = tree() ? dynamic_cast<const engine::Node3D*>(
                                      tree()->first_in_group<PlayerCharacter>(PlayerCharacter::GROUP))
                                : nullptr;
    snapshot_.has_player = player != nullptr;
    if (player) {
        const engine::Transform3D& body = player->global_transform();
        // A body faces its local -z, so forward is the third basis column negated.
        const glm::dvec3 forward = -glm::dvec3(body.basis[2]);
        snapshot_.player_xz = {body.origin.x, body.origin.z};
        // The height is dropped, so a tilted body still gives a heading on the flat map.
        snapshot_.player_heading = MinimapMath::heading_of({forward.x, 0.0, forward.z});
    }
}

void CityMap::_draw(engine::ui::Canvas& canvas, glm::vec2 /*screen_size*/) {
    draw_map(canvas);
    view_.draw(*this, canvas);
}

// Creates the shader at the first draw, gives it the map image once there is one, then sends the
// snapshot and fills the screen. The snapshot is used instead of the live view, so between
// refreshes the picture stays the same.
void CityMap::draw_map(engine::ui::Canvas& canvas) {
    if (!map_shader_) {
        map_shader_ = canvas.add_shader(CityMapShader::NAME, CityMapShader::fragment(), CityMapShader::params());
        // Until the map is read, or without it, the screen shows open ground: one texel of class 0.
        (void)canvas.set_shader_image(map_shader_, "map_index", canvas.add_index_image(1, 1, {0}));
    }
    if (map_index_) {
        // The bytes are moved out, and the reset below makes sure this upload is done once.
        const engine::ui::ImageId image =
            canvas.add_index_image(map_index_->width, map_index_->height, std::move(map_index_->bytes));
        map_ready_ = image != 0 && canvas.set_shader_image(map_shader_, "map_index", image);
        map_index_.reset();
    } else if (Minimap* shared = map_ready_ ? nullptr : minimap()) {
        // Asked again at each draw until the minimap delivers an image; map_ready_ then ends the
        // attempts.
        const engine::ui::ImageId image = shared->map_image(canvas);
        map_ready_ = image != 0 && canvas.set_shader_image(map_shader_, "map_index", image);
    }
    const CityMapView::Snapshot& s = snapshot_;
    (void)canvas.set_shader_param(map_shader_, "center_texel", std::span<const float>(&s.center_texel.x, 2));
    (void)canvas.set_shader_param(map_shader_, "view_size", std::span<const float>(&s.view_size.x, 2));
    (void)canvas.set_shader_param(map_shader_, "texels_per_pixel", s.texels_per_pixel);
    (void)canvas.set_shader_param(map_shader_, "night", s.night);
    canvas.shader_rect(map_shader_, {0, 0, s.view_size.x, s.view_size.y});
}

}  // namespace game
