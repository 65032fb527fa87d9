// Shared-ownership handle: ref<T> counts the handles that share one object and the
// last one to let go deletes it. The count is a plain int: handles are copied,
// assigned and released on the main thread only (the audio thread never touches one).
#pragma once

#include <cstdint>

template <class T>
struct ref_control_block {
    bool keep_flag;  // last release frees the block but leaves the object alive
    int32_t count;
    T* object;
};

template <class T>
class ref {
  public:
    ref() = default;
    ref(T* p) {
        if (p) control_block = new ref_control_block<T>{false, 1, p};
    }
    ref(const ref& source) : control_block(source.control_block) {
        if (control_block) ++control_block->count;
    }
    virtual ~ref() { release(); }

    // The source's share is taken before the old one goes, so assigning to itself, or
    // from a handle that lives inside the object the release deletes, is safe.
    ref& operator=(const ref& source) {
        ref_control_block<T>* taken = source.control_block;
        if (taken) ++taken->count;
        release();
        control_block = taken;
        return *this;
    }

    void clear() { release(); }

    T* get() const { return control_block ? control_block->object : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

    ref_control_block<T>* control_block = nullptr;

  private:
    void release() {
        ref_control_block<T>* block = control_block;
        if (!block) return;
        // Emptied first: the object's destructor may reach this very handle.
        control_block = nullptr;
        if (--block->count == 0) destroy(block);
    }
    // Kept out of line so the common release stays small, and so the compiler does not
    // trace a freed block into the next handle's release of the same block.
    [[gnu::noinline]] static void destroy(ref_control_block<T>* block) {
        if (!block->keep_flag) delete block->object;
        delete block;
    }
};

template <class T>
ref<T> mkref(T* p) {
    return ref<T>(p);
}

// Orders handles by object address (empty handles first) so they can key sets and maps.
template <class T>
bool operator<(const ref<T>& a, const ref<T>& b) {
    return reinterpret_cast<uintptr_t>(a.get()) < reinterpret_cast<uintptr_t>(b.get());
}
