/*
 * Reads the stored records of the given list rows on the calling thread and hands them, as one
 * shared batch, to the learn worker, which teaches each one as spam or good mail and logs a failed
 * commit. Rows from friends are left out when teaching spam, and rows whose account or record
 * cannot be read are left out either way.
 */
#include "ui/main/mark_teacher.h"

#include "app/settings.h"
#include "app/trouble_shooting_log.h"
#include "filtering/learned_filter.h"
#include "storage/inbox_file.h"
#include "storage/message_record.h"
#include "ui/common/learn_worker.h"
#include "ui/main/account_map.h"
#include "ui/main/message_list_model.h"
#include "ui/main/message_views.h"

#include <memory>

void TeachFromRows(TMessageViews& views, const TMessageListModel& model, const std::vector<int>& rows, bool spam)
{
    // With no rows, or with the learned filter switched off, nothing is read or queued.
    if (rows.empty() || !TSettings().LearnedFilterActive())
        return;
    // The records are held through a shared pointer, so the worker's copy of the lambda keeps them
    // alive after this function returns.
    auto messages = std::make_shared<std::vector<TMessageRecord>>();
    for (int row : rows) {
        const TMessageRow& shown = model.Row(row);
        if (spam && (shown.Flags & kFromFriendFlag))
            continue;
        TAccountInfo* account = views.Accounts().Find(shown.AccountId);
        if (!account)
            continue;
        TInboxFile& inbox = views.Accounts().InboxFile(*account);
        TMessageRecord stored;
        inbox.ReadSelectedAt(stored, kReadHeaderText | kReadAllParts | kReadAttachments, shown.Position);
        // A record is kept only when the read left the stream good and the record valid.
        if (inbox.Stream.Good() && stored.IsValid())
            messages->push_back(std::move(stored));
    }
    if (messages->empty())
        return;
    TLearnWorker::Instance().Run([messages, spam] {
        TLearnSession session;
        for (const TMessageRecord& message : *messages)
            session.Learn(message, spam);
        std::string error;
        // A failed commit goes only to the trouble-shooting log; the user is shown nothing.
        if (!session.Commit(error))
            LogTroubleLine(error);
    });
}
