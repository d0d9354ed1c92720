/*
 * Tracks how far each stage of the world's loading has come and folds the stages into one weighted
 * fraction. Stage ids are resolved to table positions, which index the weights and the values
 * alike. Setting can only raise a value, and queries on an unknown id answer with a neutral result
 * instead of failing.
 */
#include "src/ui/loading_progress.h"

#include <algorithm>

#include "engine/core/log.h"

namespace game {

LoadingProgress::LoadingProgress(const std::map<std::string, double, std::less<>>& given) {
    for (size_t i = 0; i < STAGES.size(); ++i) {
        const auto it = given.find(STAGES[i].id);
        weights_[i] = it != given.end() ? it->second : STAGES[i].default_weight;
    }
}

int LoadingProgress::index_of(std::string_view id) {
    for (size_t i = 0; i < STAGES.size(); ++i) {
        if (id == STAGES[i].id) return static_cast<int>(i);
    }
    return -1;
}

void LoadingProgress::set_stage(std::string_view id, double value) {
    const int i = index_of(id);
    if (i < 0) {
        engine::log::warning_line("LoadingProgress: étape inconnue " + std::string(id));
        return;
    }
    auto& v = values_[static_cast<size_t>(i)];
    // A late or lower report leaves the stage where it was, so completion cannot be undone.
    v = std::max(v, std::clamp(value, 0.0, 1.0));
}

double LoadingProgress::stage(std::string_view id) const {
    const int i = index_of(id);
    return i < 0 ? 0.0 : values_[static_cast<size_t>(i)];
}

double LoadingProgress::weight(std::string_view id) const {
    const int i = index_of(id);
    return i < 0 ? 0.0 : weights_[static_cast<size_t>(i)];
}

double LoadingProgress::total() const {
    double sum_w = 0;
    double sum = 0;
    for (size_t i = 0; i < STAGES.size(); ++i) {
        sum_w += weights_[i];
        sum += weights_[i] * values_[i];
    }
    // With the default weights, which sum to 13, a finished "donnees" and a half-done "tuiles"
    // give (1 + 2) / 13, about 0.23; weights summing to zero count as complete.
    double t = sum_w > 0 ? sum / sum_w : 1.0;
    // Gives exactly 1 at the end, whatever rounding the division left.
    if (is_done()) t = 1.0;
    best_total_ = std::clamp(std::max(best_total_, t), 0.0, 1.0);
    return best_total_;
}

bool LoadingProgress::is_done() const {
    return std::all_of(values_.begin(), values_.end(), [](double v) { return v >= 1.0; });
}

std::string_view LoadingProgress::current() const {
    for (size_t i = 0; i < STAGES.size(); ++i) {
        if (values_[i] < 1.0) return STAGES[i].id;
    }
    return {};
}

std::string_view LoadingProgress::label(std::string_view id) {
    const int i = index_of(id);
    return i < 0 ? "Prêt" : STAGES[static_cast<size_t>(i)].label;
}

}  // namespace game
