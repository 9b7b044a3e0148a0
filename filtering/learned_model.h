#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

// Until it has learned this many messages of each class the learned filter marks nothing.
constexpr std::uint32_t kLearnedMinimum = 20;

// Per hashed feature (LearnedFeatures) the number of spam and good messages learned that
// had it, combined for a message by summing the log-odds of Robinson's estimate over the
// telling features, divided by (nearly) their number, through a logistic; with the digests of the messages it learned and
// their class. Counting keeps it independent of the order things are learned in (a user
// teaches a whole Junk folder, then a whole inbox) and lets a corrected mark be unlearned
// exactly.
//
// File layout (Data/Learned.dat, little-endian):
//      0   8  magic "QVXLEARN"
//      8   4  version (1)
//     12   4  spam messages learned
//     16   4  good messages learned
//     20   4  number of feature slots W (kLearnedFeatureSlots)
//     24   4  number of digests D
//     28   4  zero
//     32  4×W per slot: spam count (2), good count (2)
//      …  8×D digests, oldest first: the message digest with its lowest bit replaced by
//             the class (1 spam, 0 good)
//      …   8  FNV-1a 64 of every byte before it
class TLearnedModel {
public:
    enum class TLearnResult { Learned, Moved, Known };

    TLearnedModel();

    // The spam probability of a message's features, 0 to 1.
    double Probability(const std::vector<std::uint32_t>& features) const;
    // Learns one message. One learned before as the same class is Known and changes
    // nothing; as the other class it is unlearned there and learned as the new class.
    TLearnResult Learn(const std::vector<std::uint32_t>& features, std::uint64_t digest, bool spam);

    std::uint32_t SpamCount() const { return Spam; }
    std::uint32_t HamCount() const { return Ham; }
    // Whether it has learned the minimum of both classes and may mark messages.
    bool Ready() const { return Spam >= kLearnedMinimum && Ham >= kLearnedMinimum; }
    // Feature slots some learned message had.
    std::size_t FeatureCount() const;

    std::string Serialize() const;
    // False for bytes that are not a whole model of this version. withDigests false
    // leaves them out, for a model that only scores.
    static bool Parse(std::string_view bytes, TLearnedModel& model, bool withDigests);
    // Leaves the digests out of a copy that only scores.
    void DropDigests();

private:
    void Count(const std::vector<std::uint32_t>& features, bool spam, int step);
    void Remember(std::uint64_t key);
    void BuildIndex();

    std::uint32_t Spam = 0;
    std::uint32_t Ham = 0;
    // Leaves an element made without a value uninitialised: a table read from the file is
    // copied over whole, and filling its 4 MB with zeros first would cost every check.
    template <typename T> struct TOverwriteAllocator : std::allocator<T> {
        template <typename U> struct rebind {
            using other = TOverwriteAllocator<U>;
        };
        TOverwriteAllocator() = default;
        template <typename U> TOverwriteAllocator(const TOverwriteAllocator<U>&) noexcept {}
        template <typename U> void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
        {
            ::new (static_cast<void*>(p)) U;
        }
        template <typename U, typename... TArgs> void construct(U* p, TArgs&&... args)
        {
            ::new (static_cast<void*>(p)) U(std::forward<TArgs>(args)...);
        }
    };

    // Two per slot: spam, good; empty until something is learned, so that a home that
    // never learned pays nothing for the table.
    std::vector<std::uint16_t, TOverwriteAllocator<std::uint16_t>> Counts;
    std::vector<std::uint64_t> Digests;
    // Digest (class bit cleared) to its place in Digests; built when learning begins.
    std::unordered_map<std::uint64_t, std::size_t> Index;
    bool Indexed = false;
};
