#pragma once
// Every engine object carries a 64-bit instance id. Other objects hold an ObjectRef (the id)
// and ask it whether the object still exists before each use; ids are never reused (a slot of
// the registry is, under a new generation).

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace engine {

using ObjectId = uint64_t;

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    [[nodiscard]] ObjectId instance_id() const { return id_; }

    // The live object with this id, or nullptr. Main thread only.
    [[nodiscard]] static Object* from_id(ObjectId id);
    // Live objects, for tests and leak checks.
    [[nodiscard]] static size_t live_count();

private:
    ObjectId id_ = 0;
};

// A weak handle: resolves to the object while it lives, to nullptr afterwards. `T` may also be
// an interface that objects implement: the handle then resolves to the object as that interface.
template <class T>
class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(const T* object) : id_(id_of(object)) {}

    [[nodiscard]] T* get() const {
        if (id_ == 0) return nullptr;
        return dynamic_cast<T*>(Object::from_id(id_));
    }
    [[nodiscard]] bool alive() const { return get() != nullptr; }
    explicit operator bool() const { return alive(); }
    T* operator->() const { return get(); }
    [[nodiscard]] ObjectId object_id() const { return id_; }
    void reset() { id_ = 0; }
    bool operator==(const ObjectRef&) const = default;

private:
    [[nodiscard]] static ObjectId id_of(const T* object) {
        if constexpr (std::is_base_of_v<Object, T>) {
            return object ? object->instance_id() : 0;
        } else {
            const auto* as_object = dynamic_cast<const Object*>(object);
            return as_object ? as_object->instance_id() : 0;
        }
    }

    ObjectId id_ = 0;
};

}  // namespace engine
