// The binary file stream: the position it keeps, and two objects on one file.
#include "app/file_stream.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

class FileStreamTest : public ::testing::Test {
protected:
    TTempHome Home;
    std::string Name = Home("Data/stream.bin");
};

TEST_F(FileStreamTest, KeepsItsPositionThroughReadsWritesAndFailures)
{
    WriteFileBytes(Name, "");
    TFileStream s;
    ASSERT_TRUE(s.Open(Name, TFileStream::TMode::ReadWrite));
    EXPECT_EQ(s.Position(), 0);
    s.WriteU32(0x01020304);
    s.WriteU16(7);
    EXPECT_EQ(s.Position(), 6);
    s.Seek(2);
    EXPECT_EQ(s.ReadU16(), 0x0102);
    EXPECT_EQ(s.Position(), 4);
    s.SeekRelative(-3);
    EXPECT_EQ(s.Position(), 1);
    EXPECT_EQ(s.ReadU8(), 3);
    s.WriteU8(9); // writing after reading goes on at the same place
    EXPECT_EQ(s.Position(), 3);
    EXPECT_EQ(s.SeekEnd(), 6);
    EXPECT_EQ(s.Position(), 6);

    s.Seek(5);
    s.ReadU32(); // only one byte is left
    EXPECT_FALSE(s.Good());
    EXPECT_EQ(s.Position(), -1) << "a failed stream has no position";
    s.ClearState();
    EXPECT_EQ(s.Position(), 6) << "the read stopped at the end";
    EXPECT_EQ(ReadFileBytes(Name), std::string("\x04\x03\x09\x01\x07\x00", 6));

    s.Seek(-1);
    EXPECT_FALSE(s.Good()) << "a seek before the start fails at once";

    TFileStream log;
    ASSERT_TRUE(log.Open(Name, TFileStream::TMode::Append));
    log.WriteText("ab");
    EXPECT_EQ(log.Position(), 8) << "appended text goes to the end";
}

TEST_F(FileStreamTest, EverySeekShowsWhatAnotherObjectWrote)
{
    WriteFileBytes(Name, std::string(64, 'a'));
    TFileStream reader, writer;
    ASSERT_TRUE(reader.Open(Name, TFileStream::TMode::ReadWrite));
    ASSERT_TRUE(writer.Open(Name, TFileStream::TMode::ReadWrite));

    EXPECT_EQ(reader.ReadU8(), 'a'); // the reader now holds the file read ahead
    writer.Seek(1);
    writer.WriteU8('b');
    reader.Seek(1);
    EXPECT_EQ(reader.ReadU8(), 'b');

    // A seek is made by the next read: one to where the stream already stands still
    // shows the other object's writes.
    reader.Seek(10);
    writer.Seek(10);
    writer.WriteU8('c');
    reader.Seek(10);
    EXPECT_EQ(reader.ReadU8(), 'c');
    reader.Seek(11);
    writer.Seek(11);
    writer.WriteU8('d');
    EXPECT_EQ(reader.ReadU8(), 'd');
}

TEST_F(FileStreamTest, GatheredWritesReachTheFileTogetherAtTheEnd)
{
    WriteFileBytes(Name, "xyz");
    TFileStream reader, writer;
    ASSERT_TRUE(reader.Open(Name, TFileStream::TMode::ReadWrite));
    ASSERT_TRUE(writer.Open(Name, TFileStream::TMode::ReadWrite));
    writer.SeekEnd();
    writer.BeginWrite();
    writer.WriteU16(0x6379);
    writer.WriteU8(0);
    EXPECT_EQ(writer.Position(), 6) << "the position counts what is gathered";
    writer.WriteU32(0x01020304);
    EXPECT_EQ(ReadFileBytes(Name), "xyz") << "nothing is written before the end";
    writer.EndWrite();
    EXPECT_EQ(writer.Position(), 10);
    EXPECT_EQ(ReadFileBytes(Name), std::string("xyzyc\0\x04\x03\x02\x01", 10));
    reader.Seek(5);
    EXPECT_EQ(reader.ReadU8(), 0);
    EXPECT_EQ(reader.ReadU32(), 0x01020304u);
}
