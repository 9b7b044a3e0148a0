#pragma once
#include "platform/file_identity.h"
#include "ui/main/message_row.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// How a list's rows are ordered: the sort column, its direction and the sender mode
// (the sender column sorts by what it shows).
struct TListOrder {
    int Column = 0;
    bool Descending = false;
    int SenderMode = 0;

    bool operator==(const TListOrder&) const = default;
};

// The inbox files a list was read from, each as it was when the list last matched it.
using TListStamp = std::vector<std::pair<std::string, TFileIdentity>>;

TListStamp StampOf(const std::vector<std::string>& files);
// Whether every file is as stamped.
bool FilesUnchanged(const TListStamp& stamp);

// The rows of the folder list the window showed last, kept while another node shows,
// so that going back to it lists them again without a scan of 100,000 records, with the
// texts already read. Only folders are kept: a view filters by time, marks or reading,
// which its listed rows do not follow until it is filled again. Kept rows are given back
// only when nothing may have changed them: read marks and flags set while another list
// shows are set in them too, any other change the window makes or is told of forgets
// them, and they are neither kept nor given back when an inbox file they came from
// changed on disk since they last matched it (compaction replaces it, another process
// writes it).
class TKeptList {
public:
    // Whether the rows of a node of this kind can be kept.
    static bool Keeps(int kind);

    // Keeps the rows of the node (account id, kind), which matched the files as stamped,
    // in place of anything kept before; the rows of a node that is not kept are dropped.
    void Keep(std::int32_t account, int kind, std::vector<TMessageRow> rows, const TListOrder& order,
              TListStamp stamp);
    // The rows kept for the node while its files are unchanged, with their order and
    // stamp; they are handed over. Rows of the node that can no longer be given back are
    // forgotten; those of another node stay.
    struct TTaken {
        std::vector<TMessageRow> Rows;
        TListOrder Order;
        TListStamp Stamp;
    };
    std::optional<TTaken> Take(std::int32_t account, int kind);
    void Forget();
    bool Holds() const { return Held; }
    bool Unchanged() const { return FilesUnchanged(Stamp); }
    // The files as they are now, after a change that the kept rows follow.
    void Restamp();
    // The kept row of a record, to follow a change of its read mark or flags; null when
    // none is kept.
    TMessageRow* Find(std::int32_t account, std::int64_t position);
    // Whether the kept rows are ordered by a flag column's pictures.
    bool SortedByFlags() const { return Order.Column < kSenderColumn; }

private:
    bool Held = false;
    std::int32_t Account = 0;
    int Kind = 0;
    std::vector<TMessageRow> Rows;
    TListOrder Order;
    TListStamp Stamp;
};
