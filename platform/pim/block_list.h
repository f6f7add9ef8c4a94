// Blocks of one size, used again once let go of. A month hands out a handle
// and a state for each of its items, each released moments later; taking a
// freed block again is far cheaper than asking the heap each time (without
// it, a month of the benchmark's calendar took about a third longer under
// Wine). The program has one thread, so the list is a plain one. It has
// nothing to do when the program ends, so that a handle let go of late (by
// a static object) still finds it: the blocks it holds then are simply not
// given back.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace pim {

template <std::size_t Size>
class BlockList {
public:
    static void* take()
    {
        Node* n = head;
        if (!n)
            return ::operator new(Size);
        head = n->next;
        --count;
        return n;
    }
    static void give(void* block)
    {
        if (count >= mostKept) {
            ::operator delete(block);
            return;
        }
        Node* n = static_cast<Node*>(block);
        n->next = head;
        head = n;
        ++count;
    }

private:
    static constexpr int mostKept = 64;
    struct Node {
        Node* next;
    };
    static_assert(Size >= sizeof(Node));
    static inline Node* head = nullptr;
    static inline int count = 0;
};

// An allocator for std::allocate_shared that takes single objects from a
// BlockList of their size.
template <typename T>
struct Recycled {
    using value_type = T;
    Recycled() = default;
    template <typename U>
    Recycled(const Recycled<U>&) {}
    T* allocate(std::size_t n)
    {
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        return n == 1 ? static_cast<T*>(BlockList<sizeof(T)>::take()) : std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n)
    {
        if (n == 1)
            BlockList<sizeof(T)>::give(p);
        else
            std::allocator<T>().deallocate(p, n);
    }
    template <typename U>
    bool operator==(const Recycled<U>&) const { return true; }
};

}  // namespace pim
