// The known UIDLs of a session: loaded from the UIDL file, then kept in step with it.
#include "checking/known_uidls.h"

#include "storage/uidl_file.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

TEST(KnownUidls, FollowsTheFileWithUidlsListedMoreThanOnce)
{
    TTempHome home;
    TUidlFile file(3);
    std::vector<std::int64_t> positions;
    for (const char* uidl : {"a", "b", "a", "c"}) {
        TUidlRecord r;
        r.SetUidl(uidl);
        file.Append(r);
        positions.push_back(r.Position);
    }
    file.DeleteAt(positions[1]);

    TKnownUidls known;
    known.Load(file);
    EXPECT_EQ(known.Find("a"), positions[0]);
    EXPECT_EQ(known.Find("b"), -1);
    EXPECT_EQ(known.Find("c"), positions[3]);

    // The later entry of "a" takes the place of the first one.
    known.RemoveFirst("a");
    EXPECT_EQ(known.Find("a"), positions[2]);
    known.RemoveFirst("a");
    EXPECT_EQ(known.Find("a"), -1);
    known.RemoveFirst("a");

    // Many more than one block of UIDL bytes.
    for (int i = 0; i < 20000; ++i)
        known.Add("uidl-" + std::to_string(i) + std::string(i % 40, 'u'), i);
    for (int i = 0; i < 20000; i += 997)
        EXPECT_EQ(known.Find("uidl-" + std::to_string(i) + std::string(i % 40, 'u')), i);
    EXPECT_EQ(known.Find("c"), positions[3]);
}
