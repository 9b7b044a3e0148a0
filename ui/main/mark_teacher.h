#pragma once
#include <vector>

class TMessageListModel;
class TMessageViews;

// What the user's marks teach the learned filter: spam marks and kills teach spam (never
// a message from a friend), good marks and moves back from the killed folder teach good
// mail. The rows' stored records are read here, on the main thread, before the mark
// changes them; the learning itself runs on the learn worker. Nothing is taught while the
// learned filter is switched off.
void TeachFromRows(TMessageViews& views, const TMessageListModel& model, const std::vector<int>& rows, bool spam);
