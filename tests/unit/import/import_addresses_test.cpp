/*
 * Tests each address importer (CSV, WAB, Outlook Express through the registry, plain text, vCard
 * and the friends backup) by importing into a temporary home and reading back the friend-address
 * filters. Import returns the number of addresses added, or 0 when nothing is new. The CSV, WAB,
 * Outlook Express, text and vCard importers return -1 for a missing or unreadable source, while
 * the backup importer gives 0 for a missing file. With add false an import only counts. Duplicates
 * are compared without case, both within one source and against addresses already stored.
 */
#include "import/import_addresses_from_backup_file.h"
#include "import/import_addresses_from_csv_file.h"
#include "import/import_addresses_from_outlook_express.h"
#include "import/import_addresses_from_txt_file.h"
#include "import/import_addresses_from_vcard.h"
#include "import/import_addresses_from_wab_file.h"

#include "app/global_names.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace {

// A WAB file with the address table at 128; each entry is a list of UTF-16 units.
std::string WabFile(const std::vector<std::u16string>& entries, std::uint32_t count)
{
    // Encodes a 32-bit value as little-endian bytes, one byte at a time, so the fixture comes out
    // the same on any host.
    auto u32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
    };
    // 96 filler bytes, then the table offset at 96 and the entry count at 100, then zero padding
    // up to the table at 128.
    std::string file(96, 'w');
    file += u32(128) + u32(count);
    file.resize(128, '\0');
    for (const auto& entry : entries) {
        std::string bytes;
        for (char16_t unit : entry)
            bytes += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
        // Pads each entry with zeros to the fixed entry size, or cuts a longer entry down to it.
        bytes.resize(TImportAddressesFromWABFile::kEntrySize, '\0');
        file += bytes;
    }
    return file;
}

// Reads the friend filters back in file order; the EXPECTs inside fail the calling test if any
// stored friend is not a kFriendAddress equality filter with no extra info.
std::vector<std::string> Friends()
{
    std::vector<std::string> friends;
    TFiltersFile file;
    file.IterateByKinds(kFriendKinds, true, true);
    TFilterRecord& r = file.FilterRecord();
    file.First();
    while (!file.AtEnd()) {
        file.ReadNext(r);
        if (file.Stream.Good() && r.IsValid()) {
            EXPECT_EQ(r.Filter.FilterType, kFriendAddress);
            EXPECT_EQ(r.Filter.ConditionType, kEquals);
            EXPECT_EQ(r.Filter.ConditionExtInfo, 0);
            friends.push_back(r.Filter.Condition);
        }
        file.GoToNext();
    }
    file.EndScan();
    return friends;
}

using TImporterMaker = std::function<std::unique_ptr<TImportAddresses>()>;

// Returns a factory, so each import runs on a fresh importer and no state from an earlier run
// stays in the object.
template <typename T>
TImporterMaker Maker()
{
    return [] { return std::make_unique<T>(); };
}

// Creates an importer, runs one import and then discards the importer; with add false the import
// counts without writing.
int Import(const TImporterMaker& make, const std::string& source, bool add = true)
{
    return make()->Import(source, add);
}

} // namespace

// The column rule: a single address per line, the first column at which the second
// and third lines both hold an address, and the last column, which is no field.
TEST(ImportAddressesFromCSVFile, FindsTheAddressColumn)
{
    struct {
        const char* Name;
        std::string Text;
        int Result;
        std::vector<std::string> Friends;
    } cases[] = {
        {"one unquoted address", "E-mail\nbob@example.com\n", 1, {"bob@example.com"}},
        {"quoted single column", "E-mail\r\n\"bob@example.com\"\r\n  \"ann@example.com\" \r\n", 2,
         {"bob@example.com", "ann@example.com"}},
        {"address column from lines two and three",
         "Name,Mail,Other,Phone\n"
         "x@a.example,y@b.example,z,1\n"
         "not,\"w@c.example\",z,2\n"
         "q@d.example,r@e.example,s,3\n"
         "p@f.example,none,t,4\n",
         3,
         {"y@b.example", "w@c.example", "r@e.example"}},
        {"addresses in the last column",
         "Name,E-mail\nBob,bob@example.com\nAnn,ann@example.com\ncarl@example.com\n", 1, {"carl@example.com"}},
        {"column unknown until a line has one",
         "Name,Mail,\nBob,none,\nAnn,ann@example.com,\nCarl,carl@example.com,\nDan,x,dan@example.com,\n", 3,
         {"ann@example.com", "carl@example.com", "dan@example.com"}},
        {"header only", "Name,E-mail,\n", 0, {}},
        {"empty file", "", -1, {}},
    };
    // Each case gets its own temporary home, so friends from one case never count as duplicates in
    // another.
    for (const auto& c : cases) {
        TTempHome home;
        WriteFileBytes(home("a.csv"), c.Text);
        TImportAddressesFromCSVFile importer;
        // As the second case shows, quotes and the spaces around a field are stripped before the
        // address is checked.
        EXPECT_EQ(importer.Import(home("a.csv"), true), c.Result) << c.Name;
        // NewAddresses lists what this import added, in file order.
        EXPECT_EQ(importer.NewAddresses(), c.Friends) << c.Name;
        EXPECT_EQ(Friends(), c.Friends) << c.Name;
    }
}

TEST(ImportAddressesFromCSVFile, TheSameFileTwiceAddsNothingTheSecondTime)
{
    TTempHome home;
    WriteFileBytes(home("a.csv"), "Name,Mail,\nBob,bob@example.com,\nAnn,ANN@example.com,\nBob again,Bob@Example.com,\n");
    EXPECT_EQ(Import(Maker<TImportAddressesFromCSVFile>(), home("a.csv")), 2);
    // A fresh importer still adds nothing, since both addresses are now in the filters file.
    EXPECT_EQ(Import(Maker<TImportAddressesFromCSVFile>(), home("a.csv")), 0);
    EXPECT_EQ(Friends(), (std::vector<std::string>{"bob@example.com", "ann@example.com"}));
}

// Entries are read until one is not a plain ASCII valid address or cannot be read. A
// CJK character's low byte alone would pass for ASCII ('-' for U+4E2D).
TEST(ImportAddressesFromWABFile, StopsAtTheFirstEntryThatIsNotAPlainAsciiAddress)
{
    // Result is the number added, or -1 when the header or table can't be read or when the first
    // entry already fails; a stop after at least one good entry keeps what was read.
    struct {
        const char* Name;
        std::string File;
        int Result;
        std::vector<std::string> Friends;
    } cases[] = {
        {"third entry not ASCII",
         WabFile({u"a@x.example", u"b@y.example", u"c\u4E2D@z.example", u"d@w.example"}, 4), 2,
         {"a@x.example", "b@y.example"}},
        {"first entry not ASCII", WabFile({u"\u00E9@x.example", u"b@y.example"}, 2), -1, {}},
        {"invalid address", WabFile({u"a@x.example", u"not an address", u"d@w.example"}, 3), 1, {"a@x.example"}},
        {"count beyond the file", WabFile({u"a@x.example", u"b@y.example"}, 0xFFFFFFFF), 2,
         {"a@x.example", "b@y.example"}},
        {"34 units without a NUL", WabFile({std::u16string(22, u'a') + u"@example.org"}, 1), 1,
         {std::string(22, 'a') + "@example.org"}},
        {"table outside the file", WabFile({}, 1).substr(0, 104), -1, {}},
        {"header cut short", std::string(100, 'w'), -1, {}},
        {"no entries", WabFile({}, 0), 0, {}},
    };
    // The count field is only an upper bound: with 0xFFFFFFFF and two entries, reading stops at
    // the end of the file. The 22 'a' units and the 12 of @example.org make the 34 units the case
    // name describes, with no closing NUL. The 104-byte cut keeps both header fields but ends
    // before the table at 128, and 100 bytes ends before the count field.
    for (const auto& c : cases) {
        TTempHome home;
        WriteFileBytes(home("book.wab"), c.File);
        TImportAddressesFromWABFile importer;
        EXPECT_EQ(importer.Import(home("book.wab"), true), c.Result) << c.Name;
        EXPECT_EQ(Friends(), c.Friends) << c.Name;
    }
}

TEST(ImportAddressesFromOutlookExpress, FindsTheAddressBookThroughTheRegistry)
{
    TTempHome home;
    WriteFileBytes(home("book.wab"), WabFile({u"a@x.example", u"b@y.example"}, 2));
    TImportAddressesFromOutlookExpress importer;
    EXPECT_FALSE(importer.NeedsFile());
    // There is no registry file in the home yet, so the address book cannot be located.
    EXPECT_EQ(importer.Import("", true), -1);
    // The default registry file now names the book, but with an empty path, so the import still
    // fails.
    WriteFileBytes(DataFilePath(kRegistryFileName), "Windows Registry Editor Version 5.00\n\n"
                                                    "[HKEY_CURRENT_USER\\Software\\Microsoft\\WAB\\WAB4\\Wab File Name]\n"
                                                    "@=\"\"\n");
    EXPECT_EQ(importer.Import("", true), -1);
    // A registry file given as the source is read in place of the default one, and it points at
    // the fixture book.
    WriteFileBytes(home("other.reg"), "Windows Registry Editor Version 5.00\n\n"
                                      "[HKEY_CURRENT_USER\\Software\\Microsoft\\WAB\\WAB4\\Wab File Name]\n"
                                      "@=\"" + home("book.wab") + "\"\n");
    EXPECT_EQ(importer.Import(home("other.reg"), true), 2);
    EXPECT_EQ(Friends(), (std::vector<std::string>{"a@x.example", "b@y.example"}));
}

// Every address the message-text scan finds on a line, two bracketed ones included.
TEST(ImportAddressesFromTXTFile, TakesEveryAddressOnEveryLine)
{
    TTempHome home;
    // Two bracketed addresses on line one and two more amid prose on line two. me@localhost is not
    // expected to be taken and the third line repeats Bob, so four are added.
    WriteFileBytes(home("a.txt"), "\"Bob\" <bob@example.com>, \"Ann\" <ann@example.com>\r\n"
                                  "write to carl@example.org or (dan@example.net); not me@localhost\n"
                                  "bob@example.com again\n");
    TImportAddressesFromTXTFile importer;
    EXPECT_EQ(importer.Import(home("a.txt"), true), 4);
    EXPECT_EQ(Friends(),
              (std::vector<std::string>{"bob@example.com", "ann@example.com", "carl@example.org", "dan@example.net"}));
    // A missing file gives -1.
    EXPECT_EQ(importer.Import(home("missing.txt"), true), -1);
}

TEST(ImportAddressesFromVCard, TakesTheEmailPropertiesOfEveryCard)
{
    TTempHome home;
    WriteFileBytes(home("a.vcf"), "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bob\r\n"
                                  "EMAIL;TYPE=INTERNET:bob@example.com\r\n"
                                  "item1.EMAIL;type=INTERNET;type=pref:ann@exam\r\n ple.com\r\n"
                                  "TEL:123\r\nEND:VCARD\r\n"
                                  "BEGIN:VCARD\nVERSION:4.0\nemail:carol@example.org\n"
                                  "NOTE:mail me at dave@example.net\nEMAIL:not an address\nEND:VCARD\n");
    TImportAddressesFromVCard importer;
    EXPECT_EQ(importer.Import(home("a.vcf"), true), 3);
    EXPECT_EQ(Friends(), (std::vector<std::string>{"bob@example.com", "ann@example.com", "carol@example.org"}));
    // A missing file gives -1.
    EXPECT_EQ(importer.Import(home("missing.vcf"), true), -1);
}

TEST(ImportAddressesFromBackupFile, MergesTheFriendsBackup)
{
    TTempHome home;
    WriteFileBytes(home("a.txt"), "a@x.example b@y.example\n");
    // Stores a and b, which are then exported to the default backup file before the filters file
    // is deleted.
    Import(Maker<TImportAddressesFromTXTFile>(), home("a.txt"));
    TFiltersFile().Export(DataFilePath(kFriendsBackupFileName), kFriendKinds);
    std::filesystem::remove(FiltersFilePath());
    // Leaves only b in a new filters file, so the backup adds just a, after b.
    WriteFileBytes(home("c.txt"), "b@y.example\n");
    Import(Maker<TImportAddressesFromTXTFile>(), home("c.txt"));

    TImportAddressesFromBackupFile importer;
    EXPECT_FALSE(importer.NeedsFile());
    // An empty source reads the default backup written above.
    EXPECT_EQ(importer.Import("", true), 1);
    EXPECT_EQ(Friends(), (std::vector<std::string>{"b@y.example", "a@x.example"}));
    // A second merge finds both addresses already present.
    EXPECT_EQ(importer.Import("", true), 0);
    // A missing backup gives 0 rather than -1.
    EXPECT_EQ(importer.Import(home("missing.bak"), true), 0);
}

// Counting (the first-use wizard's address page) gives the number an import would add
// and leaves the filters file as it was.
TEST(ImportAddresses, CountingWithoutAddingLeavesTheFiltersFileUnchanged)
{
    TTempHome home;
    WriteFileBytes(home("old.txt"), "old@example.com\n");
    Import(Maker<TImportAddressesFromTXTFile>(), home("old.txt"));
    TFiltersFile().Export(home("friends.bak"), kFriendKinds);
    WriteFileBytes(home("new.txt"), "new@example.com\n");
    Import(Maker<TImportAddressesFromTXTFile>(), home("new.txt"));
    std::filesystem::remove(FiltersFilePath());
    Import(Maker<TImportAddressesFromTXTFile>(), home("new.txt"));

    WriteFileBytes(home("a.csv"), "Mail\nold@example.com\nnew@example.com\nBob@x.example\nbob@X.example\n");
    WriteFileBytes(home("a.txt"), "old@example.com, bob@x.example BOB@x.example\n");
    WriteFileBytes(home("a.vcf"), "BEGIN:VCARD\nEMAIL:bob@x.example\nEMAIL:new@example.com\nEND:VCARD\n");
    WriteFileBytes(home("a.wab"), WabFile({u"bob@x.example", u"new@example.com", u"BOB@x.example"}, 3));
    // Expected counts against a filters file holding only new: csv adds old and one Bob (its two
    // spellings differ only in case), txt adds old and one Bob, vcard and wab add only Bob, and
    // the backup adds old.
    struct {
        const char* Name;
        TImporterMaker Make;
        std::string Source;
        int Count;
    } cases[] = {
        {"csv", Maker<TImportAddressesFromCSVFile>(), home("a.csv"), 2},
        {"txt", Maker<TImportAddressesFromTXTFile>(), home("a.txt"), 2},
        {"vcard", Maker<TImportAddressesFromVCard>(), home("a.vcf"), 1},
        {"wab", Maker<TImportAddressesFromWABFile>(), home("a.wab"), 1},
        {"backup", Maker<TImportAddressesFromBackupFile>(), home("friends.bak"), 1},
    };
    // The filters file is compared byte for byte after each counting run.
    const std::string before = ReadFileBytes(FiltersFilePath());
    for (const auto& c : cases) {
        EXPECT_EQ(Import(c.Make, c.Source, false), c.Count) << c.Name;
        EXPECT_EQ(ReadFileBytes(FiltersFilePath()), before) << c.Name;
    }
    // Adds in the same order as above: the CSV import adds old and Bob, after which every later
    // source finds nothing new.
    for (const auto& c : cases)
        EXPECT_EQ(Import(c.Make, c.Source, true), c.Name == std::string("csv") ? c.Count : 0) << c.Name;
}
