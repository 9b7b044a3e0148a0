#pragma once
#include <cstdint>
#include <vector>

class TMessageRecord;

// The learned filter's view of a message, built from what the rules see of it: the
// decoded subject and sender, every header field (its words prefixed by the field's
// name), the text of every text part with HTML tags removed, the host names of its
// links and the names and types of its attachments. ASCII words are lower-cased and
// paired with the word after them; runs of double-byte characters give overlapping
// character pairs.

// The number of feature slots; a feature is a hash of its text, folded into them.
constexpr std::uint32_t kLearnedFeatureSlots = 1u << 20;

// The message's distinct features, sorted.
std::vector<std::uint32_t> LearnedFeatures(const TMessageRecord& message);

// What identifies a message to the learned filter: a digest of its stored header (of
// its text parts when it has none), the same whether it is learned from a file or from
// the inbox, read whole or its header only.
std::uint64_t LearnedDigest(const TMessageRecord& message);
