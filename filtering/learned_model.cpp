#include "filtering/learned_model.h"

#include "filtering/learned_features.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

constexpr char kMagic[8] = {'Q', 'V', 'X', 'L', 'E', 'A', 'R', 'N'};
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kHeaderSize = 32;
// The digest table is bounded: past this the oldest eighth is forgotten (their
// weights stay; only a later relearn of them counts again).
constexpr std::size_t kMaxDigests = 1u << 18;

// Robinson's estimate: the strength of the prior and its value for a feature seen
// little; only features at least this far from neutral take part, so that the many
// common words do not drown the telling ones.
constexpr double kPriorStrength = 0.0178;
constexpr double kPriorValue = 0.52;
constexpr double kMinDeviation = 0.46;
// The sum is divided by the number of telling features to this power and by the scale;
// fitted on labelled mail, so that the good messages that look most like spam stay below
// 99 % and nearly all spam reaches 60 %.
constexpr double kLengthPower = 0.8;
constexpr double kLogOddsScale = 1.2;
// How many features ahead Probability asks for the counts it will read.
constexpr std::size_t kPrefetchAhead = 16;

constexpr std::uint64_t kFnvPrime = 1099511628211ull;

// The prime to the powers 0 … 8.
constexpr std::array<std::uint64_t, 9> kFnvPrimePowers = [] {
    std::array<std::uint64_t, 9> powers{};
    powers[0] = 1;
    for (std::size_t i = 1; i < powers.size(); ++i)
        powers[i] = powers[i - 1] * kFnvPrime;
    return powers;
}();

// FNV-1a 64. A zero byte only multiplies by the prime, so a run of them multiplies by a
// power of it at once: the same value with a step per non-zero byte alone, which matters
// for the mostly zero 4 MB of counts that each check reads.
std::uint64_t Fnv64(std::string_view bytes)
{
    std::uint64_t h = 14695981039346656037ull;
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, bytes.data() + i, sizeof eight);
        if constexpr (std::endian::native != std::endian::little)
            eight = __builtin_bswap64(eight);
        // Byte by byte in memory order, the lowest first.
        int left = 8;
        while (eight != 0) {
            const int zeros = std::countr_zero(eight) / 8;
            eight >>= 8 * zeros;
            h *= kFnvPrimePowers[static_cast<std::size_t>(zeros)];
            h ^= eight & 0xFF;
            h *= kFnvPrime;
            eight >>= 8;
            left -= zeros + 1;
        }
        h *= kFnvPrimePowers[static_cast<std::size_t>(left)];
    }
    for (; i < bytes.size(); ++i) {
        h ^= static_cast<unsigned char>(bytes[i]);
        h *= kFnvPrime;
    }
    return h;
}

template <typename T> void Put(std::string& out, T value)
{
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

template <typename T> T Get(std::string_view bytes, std::size_t at)
{
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof(T));
    return value;
}

} // namespace

TLearnedModel::TLearnedModel() = default;

double TLearnedModel::Probability(const std::vector<std::uint32_t>& features) const
{
    const double spamTotal = std::max<std::uint32_t>(Spam, 1);
    const double hamTotal = std::max<std::uint32_t>(Ham, 1);
    // The features' log-odds add up: unlike a chi-square combination, strong spam and
    // strong good evidence outweigh each other instead of cancelling to undecided. Divided
    // by (nearly) the number of telling features, so that a long message is not sure of
    // itself for its length alone.
    double logOdds = 0;
    std::size_t used = 0;
    if (Counts.empty())
        return 0.5;
    for (std::size_t i = 0; i < features.size(); ++i) {
        // The table is far larger than the caches and a message's slots are scattered over
        // it: asking for the slots a little ahead overlaps their misses.
        if (i + kPrefetchAhead < features.size())
            __builtin_prefetch(&Counts[2 * std::size_t{features[i + kPrefetchAhead]}]);
        const std::uint32_t f = features[i];
        const double s = Counts[2 * std::size_t{f}];
        const double h = Counts[2 * std::size_t{f} + 1];
        const double n = s + h;
        if (n == 0)
            continue;
        const double spamRate = std::min(s / spamTotal, 1.0);
        const double hamRate = std::min(h / hamTotal, 1.0);
        const double p = spamRate / (spamRate + hamRate);
        const double estimate = (kPriorStrength * kPriorValue + n * p) / (kPriorStrength + n);
        if (std::fabs(estimate - 0.5) < kMinDeviation)
            continue;
        const double clamped = std::clamp(estimate, 1e-6, 1 - 1e-6);
        logOdds += std::log(clamped / (1 - clamped));
        ++used;
    }
    if (used == 0)
        return 0.5;
    return 1 / (1 + std::exp(-logOdds / std::pow(static_cast<double>(used), kLengthPower) / kLogOddsScale));
}

void TLearnedModel::Count(const std::vector<std::uint32_t>& features, bool spam, int step)
{
    const std::size_t column = spam ? 0 : 1;
    if (Counts.empty())
        Counts.assign(std::size_t{kLearnedFeatureSlots} * 2, 0);
    for (std::uint32_t f : features) {
        std::uint16_t& count = Counts[2 * std::size_t{f} + column];
        if (step > 0 && count < 0xFFFF)
            ++count;
        else if (step < 0 && count > 0)
            --count;
    }
}

void TLearnedModel::BuildIndex()
{
    Index.clear();
    Index.reserve(Digests.size() * 2);
    for (std::size_t i = 0; i < Digests.size(); ++i)
        Index[Digests[i] & ~1ull] = i;
    Indexed = true;
}

void TLearnedModel::Remember(std::uint64_t key)
{
    if (Digests.size() >= kMaxDigests) {
        Digests.erase(Digests.begin(), Digests.begin() + static_cast<std::ptrdiff_t>(kMaxDigests / 8));
        BuildIndex();
    }
    Index[key & ~1ull] = Digests.size();
    Digests.push_back(key);
}

TLearnedModel::TLearnResult TLearnedModel::Learn(const std::vector<std::uint32_t>& features, std::uint64_t digest,
                                                 bool spam)
{
    if (!Indexed)
        BuildIndex();
    const std::uint64_t key = (digest & ~1ull) | (spam ? 1u : 0u);
    auto found = Index.find(key & ~1ull);
    TLearnResult result = TLearnResult::Learned;
    if (found != Index.end()) {
        std::uint64_t& stored = Digests[found->second];
        if (stored == key)
            return TLearnResult::Known;
        // A corrected mark: the old class gives the message back.
        const bool wasSpam = (stored & 1u) != 0;
        (wasSpam ? Spam : Ham) -= 1;
        Count(features, wasSpam, -1);
        stored = key;
        result = TLearnResult::Moved;
    } else {
        Remember(key);
    }
    (spam ? Spam : Ham) += 1;
    Count(features, spam, 1);
    return result;
}

std::size_t TLearnedModel::FeatureCount() const
{
    std::size_t used = 0;
    for (std::size_t i = 0; i < Counts.size(); i += 2)
        used += Counts[i] != 0 || Counts[i + 1] != 0;
    return used;
}

void TLearnedModel::DropDigests()
{
    std::vector<std::uint64_t>().swap(Digests);
    Index.clear();
    Indexed = false;
}

std::string TLearnedModel::Serialize() const
{
    std::string out;
    const std::size_t countBytes = std::size_t{kLearnedFeatureSlots} * 2 * sizeof(std::uint16_t);
    out.reserve(kHeaderSize + countBytes + Digests.size() * 8 + 8);
    out.append(kMagic, sizeof(kMagic));
    Put(out, kVersion);
    Put(out, Spam);
    Put(out, Ham);
    Put(out, kLearnedFeatureSlots);
    Put(out, static_cast<std::uint32_t>(Digests.size()));
    Put(out, std::uint32_t{0});
    if (Counts.empty())
        out.append(countBytes, '\0');
    else
        out.append(reinterpret_cast<const char*>(Counts.data()), countBytes);
    for (std::uint64_t d : Digests)
        Put(out, d);
    Put(out, Fnv64(out));
    return out;
}

bool TLearnedModel::Parse(std::string_view bytes, TLearnedModel& model, bool withDigests)
{
    if (bytes.size() < kHeaderSize + 8 || std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0
        || Get<std::uint32_t>(bytes, 8) != kVersion || Get<std::uint32_t>(bytes, 20) != kLearnedFeatureSlots)
        return false;
    const std::uint64_t digests = Get<std::uint32_t>(bytes, 24);
    if (digests > kMaxDigests
        || bytes.size() != kHeaderSize + std::uint64_t{kLearnedFeatureSlots} * 4 + digests * 8 + 8)
        return false;
    const std::size_t end = bytes.size() - 8;
    if (Get<std::uint64_t>(bytes, end) != Fnv64(bytes.substr(0, end)))
        return false;
    model.Spam = Get<std::uint32_t>(bytes, 12);
    model.Ham = Get<std::uint32_t>(bytes, 16);
    // Uninitialised (TOverwriteAllocator) until the copy fills it.
    model.Counts.resize(std::size_t{kLearnedFeatureSlots} * 2);
    std::memcpy(model.Counts.data(), bytes.data() + kHeaderSize, std::size_t{kLearnedFeatureSlots} * 4);
    model.Digests.clear();
    model.Index.clear();
    model.Indexed = false;
    if (withDigests) {
        model.Digests.resize(digests);
        std::memcpy(model.Digests.data(), bytes.data() + kHeaderSize + std::size_t{kLearnedFeatureSlots} * 4,
                    digests * 8);
    }
    return true;
}
