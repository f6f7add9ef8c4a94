// Blocks of one size, used again once let go of. A month hands out a handle
// and a state for each of its items, each released moments later; taking a
// freed block again is far cheaper than asking the heap each time (without
// it, a month of the benchmark's calendar took about a third longer under
// Wine).
//
// Two threads use stores at once (the windows' thread and the sync's, each
// with a store of its own), so each thread keeps a list of its own: a block
// goes to the list of the thread that lets go of it, whichever thread took
// it, and no list is ever touched by two threads. Neither this nor a lock
// around one shared list changed the benchmark's figures; the lists of
// their own keep the threads from ever waiting for each other.
// When a thread ends, the blocks its list keeps go back to the heap; a block
// let go of after that (by an object destroyed late in the program's end)
// goes straight back too.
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
        Shelf& shelf = shelfOfThisThread;
        Node* n = shelf.head;
        if (!n)
            return ::operator new(Size);
        shelf.head = n->next;
        --shelf.count;
        return n;
    }
    static void give(void* block)
    {
        Shelf& shelf = shelfOfThisThread;
        if (shelf.count >= mostKept || !keeps(shelf)) {
            ::operator delete(block);
            return;
        }
        Node* n = static_cast<Node*>(block);
        n->next = shelf.head;
        shelf.head = n;
        ++shelf.count;
    }

private:
    static constexpr int mostKept = 64;
    struct Node {
        Node* next;
    };
    static_assert(Size >= sizeof(Node));

    // One thread's list: plain data, so that reaching it needs no check of
    // whether it was made yet.
    struct Shelf {
        Node* head;
        int count;
        bool swept;  // the sweeper of the thread is made
        bool ended;  // ... and has run: the thread is ending
    };
    // Empties the thread's list when the thread ends.
    struct Sweeper {
        void arm() {}
        ~Sweeper()
        {
            Shelf& shelf = shelfOfThisThread;
            while (Node* n = shelf.head) {
                shelf.head = n->next;
                ::operator delete(n);
            }
            shelf.count = 0;
            shelf.ended = true;
        }
    };

    // Whether the thread's list may keep a block: the first time, the
    // thread's sweeper is made (reaching it is what makes it), so that the
    // thread's end finds what the list then holds.
    static bool keeps(Shelf& shelf)
    {
        if (!shelf.swept) {
            sweeperOfThisThread.arm();
            shelf.swept = true;
        }
        return !shelf.ended;
    }

    static constinit inline thread_local Shelf shelfOfThisThread{};
    static inline thread_local Sweeper sweeperOfThisThread;
};

// An allocator for std::allocate_shared that takes single objects from a
// BlockList of their size.
template <typename T>
struct Recycled {
    using value_type = T;
    Recycled() = default;
    template <typename U>
    Recycled(const Recycled<U>&)
    {}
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
    bool operator==(const Recycled<U>&) const
    {
        return true;
    }
};

}  // namespace pim
