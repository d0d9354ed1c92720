#pragma once
// make_once: what a static catalogue of the trees shares (meshes, materials) is made on first
// use, from whichever thread asks first: `make` runs under `lock` while `made` is false, then
// `after` (the season written into what was made) outside the lock, once.

#include <mutex>

namespace game {

template <class Make, class After>
void make_once(std::mutex& lock, bool& made, Make make, After after) {
    bool fresh = false;
    {
        const std::scoped_lock guard(lock);
        if (!made) {
            made = true;
            fresh = true;
            make();
        }
    }
    if (fresh) after();
}

}  // namespace game
