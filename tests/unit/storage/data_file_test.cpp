/*
 * Defines three small file classes over the data file base: fixed-size records with identifiers,
 * length-prefixed variable records, and a single settings record. The tests use them to check the
 * base behaviour: header counts, new identifiers, compaction, scanning, and rebuilding after an
 * unclean close, a version change or an interrupted rebuild. Each class passes its own
 * TFileClassState to EnterOpenProtocol in its constructor, shared by all instances of that class,
 * and the tests show that a second opener does not rebuild while the first is alive. Every record
 * reads and writes its base part first and its end mark last, around the payload.
 */
#include "storage/data_file.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

namespace {

// A fixed-size record with a 4-byte payload; identifiers start at 1.
class TNumberRecord : public TRandomDataFileRecord {
public:
    // MinId 1 makes the first identifier of an empty file 1. The rebuilt size 29 + 2 × 13 depends
    // on the RecordSize of 13 bytes, 4 of them the payload.
    TNumberRecord()
    {
        MinId = 1;
        RecordSize = 9 + 4;
    }
    std::unique_ptr<TDataFileRecord> Clone() const override { return std::make_unique<TNumberRecord>(); }
    void Read(TFileStream& s) override
    {
        // The order must mirror Write exactly: base part, payload, end mark.
        TRandomDataFileRecord::Read(s);
        Value = s.ReadI32();
        ReadEndMark(s);
    }
    void Write(TFileStream& s) override
    {
        TRandomDataFileRecord::Write(s);
        s.WriteI32(Value);
        WriteEndMark(s);
    }
    std::int32_t Value = 0;
};

class TNumberHeader : public TManyRecordsDataFileHeader {
public:
    // Signature plus version 1.2, stored as the byte 1 at offset 16 and the byte 2 at offset 18.
    TNumberHeader() : TManyRecordsDataFileHeader("kdmqxnumbers", 1, 2) {}
    std::unique_ptr<TDataFileHeader> Clone() const override { return std::make_unique<TNumberHeader>(); }
};

// One state for the whole class, handed to EnterOpenProtocol by every TNumbersFile instance.
TFileClassState gNumbersState;

class TNumbersFile : public TRandomDataFile {
public:
    explicit TNumbersFile(const std::string& name)
        : TRandomDataFile(name, std::make_unique<TNumberHeader>(), std::make_unique<TNumberRecord>())
    {
        EnterOpenProtocol(gNumbersState);
    }
    TManyRecordsDataFileHeader& H() { return ManyHeader(); }
};

// A variable-size record: a length-prefixed text.
class TTextRecord : public TSequentialDataFileRecord {
public:
    std::unique_ptr<TDataFileRecord> Clone() const override { return std::make_unique<TTextRecord>(); }
    void Read(TFileStream& s) override
    {
        TSequentialDataFileRecord::Read(s);
        std::uint32_t n = s.ReadU32();
        // Lengths of 1000 or more are read as empty text instead of allocating that much.
        Text.assign(n < 1000 ? n : 0, '\0');
        s.ReadBytes(Text.data(), Text.size());
        ReadEndMark(s);
    }
    void Write(TFileStream& s) override
    {
        TSequentialDataFileRecord::Write(s);
        s.WriteU32(static_cast<std::uint32_t>(Text.size()));
        s.WriteBytes(Text.data(), Text.size());
        WriteEndMark(s);
    }
    void Skip(TFileStream& s) override
    {
        // Moves past the text by its length prefix without reading it, then checks the end mark.
        TManyRecordsDataFileRecord::Skip(s);
        s.SeekRelative(s.ReadU32());
        ReadEndMark(s);
    }
    std::string Text;
};

class TTextHeader : public TManyRecordsDataFileHeader {
public:
    TTextHeader() : TManyRecordsDataFileHeader("kdmqxtexts", 1, 0) {}
    std::unique_ptr<TDataFileHeader> Clone() const override { return std::make_unique<TTextHeader>(); }
};

TFileClassState gTextsState;

class TTextsFile : public TSequentialDataFile {
public:
    explicit TTextsFile(const std::string& name)
        : TSequentialDataFile(name, std::make_unique<TTextHeader>(), std::make_unique<TTextRecord>())
    {
        EnterOpenProtocol(gTextsState);
    }
};

class TSettingRecord : public TSingleRecordDataFileRecord {
public:
    std::unique_ptr<TDataFileRecord> Clone() const override { return std::make_unique<TSettingRecord>(); }
    void Read(TFileStream& s) override
    {
        TSingleRecordDataFileRecord::Read(s);
        Value = s.ReadI32();
        ReadEndMark(s);
    }
    void Write(TFileStream& s) override
    {
        TSingleRecordDataFileRecord::Write(s);
        s.WriteI32(Value);
        WriteEndMark(s);
    }
    // This is the value that a new or damaged settings file reads back.
    void SetDefaults() override { Value = 42; }
    std::int32_t Value = 0;
};

class TSettingHeader : public TDataFileHeader {
public:
    TSettingHeader() : TDataFileHeader("kdmqxsetting", 1, 0) {}
    std::unique_ptr<TDataFileHeader> Clone() const override { return std::make_unique<TSettingHeader>(); }
};

TFileClassState gSettingState;

class TSettingFile : public TDataFileWithSingleRecord {
public:
    explicit TSettingFile(const std::string& name)
        : TDataFileWithSingleRecord(name, std::make_unique<TSettingHeader>(), std::make_unique<TSettingRecord>())
    {
        EnterOpenProtocol(gSettingState);
    }
};

// A full scan in the base's order: First, then ReadNext and GoToNext until AtEnd, then EndScan. A
// record that fails to read fails Good, and a deleted one fails IsValid; both are left out.
std::vector<std::int32_t> LiveValues(TNumbersFile& f)
{
    std::vector<std::int32_t> values;
    TNumberRecord r;
    f.First();
    while (!f.AtEnd()) {
        f.ReadNext(r);
        if (f.Stream.Good() && r.IsValid())
            values.push_back(r.Value);
        f.GoToNext();
    }
    // EndScan leaves the stream usable for later writes, as the truncation test checks.
    f.EndScan();
    return values;
}

std::vector<std::string> LiveTexts(TTextsFile& f)
{
    std::vector<std::string> texts;
    TTextRecord r;
    f.First();
    while (!f.AtEnd()) {
        f.ReadNext(r);
        if (f.Stream.Good() && r.IsValid())
            texts.push_back(r.Text);
        f.GoToNext();
    }
    f.EndScan();
    return texts;
}

// Each call opens and closes its own file, so the values are on disk after a clean close when it
// returns.
void AddValues(const std::string& name, std::initializer_list<std::int32_t> values)
{
    TNumbersFile f(name);
    for (std::int32_t v : values) {
        TNumberRecord r;
        r.Value = v;
        ASSERT_TRUE(f.Add(r));
    }
}

} // namespace

class DataFileTest : public ::testing::Test {
protected:
    TTempHome Home;
    std::string Numbers = Home("Data/Numbers.dat");
    std::string Texts = Home("Data/Texts.dat");
};

TEST_F(DataFileTest, NewFileIsTheHeaderAloneAndClosesCleanly)
{
    {
        TNumbersFile f(Numbers);
        EXPECT_TRUE(f.Created);
        EXPECT_TRUE(f.IsEmpty());
        EXPECT_EQ(f.ReadRecordCount(), 0u);
        EXPECT_EQ(f.ReadDeletedCount(), 0u);
        std::string bytes = ReadFileBytes(Numbers);
        // A new file is its 29-byte header alone.
        ASSERT_EQ(bytes.size(), 29u);
        EXPECT_EQ(bytes.substr(0, 13), std::string("kdmqxnumbers\0", 13));
        EXPECT_EQ(bytes[16], 1);
        EXPECT_EQ(bytes[18], 2);
        // Byte 20 is 0 while an instance holds the file and becomes 1 when the last one closes it.
        EXPECT_EQ(bytes[20], 0) << "in use";
    }
    EXPECT_EQ(ReadFileBytes(Numbers)[20], 1) << "closed by its last user";

    TSettingFile s(Home("Data/Setting.dat"));
    TSettingRecord r;
    s.ReadRecord(r);
    EXPECT_TRUE(r.IsValid());
    EXPECT_EQ(r.Value, 42) << "a new single-record file holds its default record";
}

TEST_F(DataFileTest, AppendsDeletesAndKeepsCountsInTheHeader)
{
    AddValues(Numbers, {10, 20, 30});
    TNumbersFile f(Numbers);
    EXPECT_EQ(LiveValues(f), (std::vector<std::int32_t>{10, 20, 30}));
    EXPECT_TRUE(f.DeleteById(2));
    EXPECT_EQ(LiveValues(f), (std::vector<std::int32_t>{10, 30}));
    // The record count includes deleted records: 3 written, 1 of them deleted.
    EXPECT_EQ(f.ReadRecordCount(), 3u);
    EXPECT_EQ(f.ReadDeletedCount(), 1u);

    // Deleting the same record again counts it again.
    std::int64_t position = f.PositionOfId(1);
    f.Stream.Seek(position);
    f.DeleteCurrent();
    f.Stream.Seek(position);
    f.DeleteCurrent();
    // 1 from DeleteById plus 2 here gives 3, because DeleteCurrent does not check whether the
    // record was already deleted.
    EXPECT_EQ(f.ReadDeletedCount(), 3u);

    TNumberRecord r;
    EXPECT_FALSE(f.FindById(r, 1));
    ASSERT_TRUE(f.FindById(r, 3));
    EXPECT_EQ(r.Value, 30);
    r.Value = 33;
    // Record 3 is rewritten with the new value, and it is the only live record left.
    EXPECT_TRUE(f.ReplaceById(r, 3));
    EXPECT_EQ(LiveValues(f), (std::vector<std::int32_t>{33}));
}

TEST_F(DataFileTest, NewIdRules)
{
    {
        TNumbersFile f(Numbers);
        std::int32_t id = -1;
        ASSERT_TRUE(f.NewId(id));
        EXPECT_EQ(id, 1) << "MinId of an empty file";
    }
    // Identifiers 1, 2 and 5, with 5 deleted: deleted identifiers are not reused.
    {
        TNumbersFile f(Numbers);
        for (std::int32_t id : {1, 2, 5}) {
            TNumberRecord r;
            r.Id = id;
            // Append stores the record with the identifier it carries instead of assigning one.
            f.Append(r);
        }
        ASSERT_TRUE(f.DeleteById(5));
        std::int32_t id = -1;
        ASSERT_TRUE(f.NewId(id));
        // The next identifier follows the largest stored one, 5, even though 5 is deleted.
        EXPECT_EQ(id, 6);
    }
    // The largest possible identifier in use: the first gap from MinId.
    {
        TNumbersFile f(Numbers);
        TNumberRecord r;
        r.Id = std::numeric_limits<std::int32_t>::max();
        f.Append(r);
        std::int32_t id = -1;
        ASSERT_TRUE(f.NewId(id));
        // No identifier can follow the maximum, so the search takes the first unused one from
        // MinId up: 1 and 2 are taken, so 3 is returned.
        EXPECT_EQ(id, 3);
    }
}

TEST_F(DataFileTest, CompactsAtExactlyTheRatio)
{
    {
        TNumbersFile f(Numbers);
        EXPECT_FALSE(f.NeedsCompacting()) << "no records";
    }
    AddValues(Numbers, {1, 2, 3, 4, 5});
    TNumbersFile f(Numbers);
    EXPECT_FALSE(f.NeedsCompacting());
    ASSERT_TRUE(f.DeleteById(2));
    // One deleted record out of five is 0.2, the exact ratio, and that is already enough to need
    // compacting.
    EXPECT_TRUE(f.NeedsCompacting()) << "1 of 5 is 0.2";
    f.Compact();
    EXPECT_EQ(f.ReadRecordCount(), 4u);
    EXPECT_EQ(f.ReadDeletedCount(), 0u);
    EXPECT_EQ(LiveValues(f), (std::vector<std::int32_t>{1, 3, 4, 5}));
    // Compacting leaves no Numbers.tmp behind.
    EXPECT_FALSE(std::filesystem::exists(Home("Data/Numbers.tmp")));
}

TEST_F(DataFileTest, ScanStopsBeforeATruncatedLastRecord)
{
    {
        TTextsFile f(Texts);
        for (const char* text : {"alpha", "beta", "gamma"}) {
            TTextRecord r;
            r.Text = text;
            f.Append(r);
        }
    }
    std::string bytes = ReadFileBytes(Texts);
    // Cutting 3 bytes breaks only the last record, "gamma".
    WriteFileBytes(Texts, bytes.substr(0, bytes.size() - 3));
    TTextsFile f(Texts);
    // The scan stops before the broken record instead of returning partial text.
    EXPECT_EQ(LiveTexts(f), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_TRUE(f.Stream.Good()) << "a finished scan leaves a usable stream";
    TTextRecord r;
    r.Text = "delta";
    f.Append(r);
    EXPECT_TRUE(f.Stream.Good());
}

TEST_F(DataFileTest, UncleanCloseIsRebuiltByTheFirstOpenerOnly)
{
    AddValues(Numbers, {1, 2, 3});
    {
        TNumbersFile f(Numbers);
        f.DeleteById(2);
    }
    // The program ended without closing the file, leaving a damaged tail.
    std::string bytes = ReadFileBytes(Numbers);
    // A 0 at byte 20 marks the file as not closed, and the appended bytes stand for a damaged
    // tail.
    bytes[20] = 0;
    WriteFileBytes(Numbers, bytes + "garbage");

    TNumbersFile first(Numbers);
    // The first opener rebuilds: the deleted record and the trailing bytes are dropped, leaving 2
    // records in 29 + 2 × 13 = 55 bytes.
    EXPECT_EQ(first.ReadRecordCount(), 2u);
    EXPECT_EQ(first.ReadDeletedCount(), 0u);
    EXPECT_EQ(LiveValues(first), (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(ReadFileBytes(Numbers).size(), 29u + 2 * 13u);

    // A second opener while the first is alive must not rebuild under its feet.
    TNumberRecord r;
    r.Value = 4;
    first.Add(r);
    first.Stream.Seek(first.PositionOfId(1));
    first.DeleteCurrent();
    // first is still open, so byte 20 is still 0 on disk. second reads the counts first left (3
    // records, 1 deleted) because it does not rebuild.
    TNumbersFile second(Numbers);
    EXPECT_EQ(second.ReadDeletedCount(), 1u);
    EXPECT_EQ(second.ReadRecordCount(), 3u);
}

TEST_F(DataFileTest, OlderOrForeignHeadersAreRebuilt)
{
    AddValues(Numbers, {7});
    std::string bytes = ReadFileBytes(Numbers);
    std::string older = bytes;
    older[18] = 1; // version 1.1 is older than 1.2
    WriteFileBytes(Numbers, older);
    {
        TNumbersFile f(Numbers);
        EXPECT_EQ(LiveValues(f), (std::vector<std::int32_t>{7}));
    }
    // The rebuild rewrites the header with the class's version.
    EXPECT_EQ(ReadFileBytes(Numbers)[18], 2) << "rewritten with the current version";

    std::string newer = ReadFileBytes(Numbers);
    // A major version of 9, newer than the class's 1, is rebuilt too, back to 1.
    newer[16] = 9;
    WriteFileBytes(Numbers, newer);
    {
        TNumbersFile f(Numbers);
        EXPECT_EQ(LiveValues(f), (std::vector<std::int32_t>{7}));
    }
    EXPECT_EQ(ReadFileBytes(Numbers)[16], 1);
}

TEST_F(DataFileTest, TemporaryFileRecovery)
{
    AddValues(Numbers, {1, 2});
    std::string tmp = Home("Data/Numbers.tmp");
    // Interrupted rebuild: the data file is gone, the new one waits as .tmp.
    std::filesystem::rename(Numbers, tmp);
    {
        TNumbersFile f(Numbers);
        // The waiting .tmp file is moved into place, so the file does not count as created.
        EXPECT_FALSE(f.Created);
        EXPECT_EQ(LiveValues(f), (std::vector<std::int32_t>{1, 2}));
    }
    EXPECT_FALSE(std::filesystem::exists(tmp));

    // Beside an existing data file, a .tmp file is left alone until the next rebuild.
    WriteFileBytes(tmp, "stale");
    {
        TNumbersFile f(Numbers);
        EXPECT_EQ(LiveValues(f), (std::vector<std::int32_t>{1, 2}));
        EXPECT_EQ(ReadFileBytes(tmp), "stale");
        // Compact replaces the data file through its own .tmp, so the stale file is gone
        // afterwards.
        f.Compact();
    }
    EXPECT_FALSE(std::filesystem::exists(tmp));
}

TEST_F(DataFileTest, DamagedSingleRecordIsReplacedByDefaults)
{
    std::string name = Home("Data/Setting.dat");
    {
        TSettingFile f(name);
        TSettingRecord r;
        r.Value = 7;
        f.WriteRecord(r);
    }
    {
        TSettingFile f(name);
        TSettingRecord r;
        f.ReadRecord(r);
        EXPECT_EQ(r.Value, 7);
    }
    std::string bytes = ReadFileBytes(name);
    // Marked as not closed and one byte short, the single record no longer fits its frame, and
    // reading returns the SetDefaults value.
    bytes[20] = 0;
    WriteFileBytes(name, bytes.substr(0, bytes.size() - 1));
    TSettingFile f(name);
    TSettingRecord r;
    f.ReadRecord(r);
    EXPECT_TRUE(r.IsValid());
    EXPECT_EQ(r.Value, 42);
}
