/*
 * Maps one programs-file record onto its fixed layout: the base record's parts, then Kind, then
 * zero-padded plain texts with RunMode between them. Read and Write must keep the same field
 * order, and that order must match the size sum in the constructor.
 */
#include "storage/program_record.h"

#include "platform/codec.h"
#include "storage/fixed_text.h"

TProgramRecord::TProgramRecord()
{
    MinId = 0;
    // The 9 counts the 2-byte begin mark, the status byte, the 4-byte Id and the 2-byte end mark.
    // The total is 9+1+260+260+256+260+1+512 = 1559, where the end mark finishes in the layout.
    RecordSize = 9 + 1 + kNameSize + kTargetSize + kParametersSize + kStartPositionSize + 1 + kCommentSize;
}

std::unique_ptr<TDataFileRecord> TProgramRecord::Clone() const
{
    // Returns a fresh default record, not a copy of this one's fields.
    return std::make_unique<TProgramRecord>();
}

void TProgramRecord::Read(TFileStream& stream)
{
    TRandomDataFileRecord::Read(stream);
    Kind = stream.ReadU8();
    Name = ReadPlainText(stream, kNameSize);
    Target = ReadPlainText(stream, kTargetSize);
    Parameters = ReadPlainText(stream, kParametersSize);
    StartPosition = ReadPlainText(stream, kStartPositionSize);
    RunMode = stream.ReadU8();
    Comment = ReadPlainText(stream, kCommentSize);
    ReadEndMark(stream);
}

void TProgramRecord::Write(TFileStream& stream)
{
    TRandomDataFileRecord::Write(stream);
    stream.WriteU8(Kind);
    WritePlainText(stream, Name, kNameSize);
    WritePlainText(stream, Target, kTargetSize);
    WritePlainText(stream, Parameters, kParametersSize);
    WritePlainText(stream, StartPosition, kStartPositionSize);
    stream.WriteU8(RunMode);
    WritePlainText(stream, Comment, kCommentSize);
    WriteEndMark(stream);
}

void TProgramRecord::Clear()
{
    Kind = kMailProgramKind;
    Name.clear();
    Target.clear();
    Parameters.clear();
    StartPosition.clear();
    RunMode = 0;
    Comment.clear();
}

void TProgramRecord::Assign(const TProgramRecord& other)
{
    Kind = other.Kind;
    Name = other.Name;
    Target = other.Target;
    Parameters = other.Parameters;
    StartPosition = other.StartPosition;
    RunMode = other.RunMode;
    Comment = other.Comment;
}

std::string TProgramRecord::OpenTarget() const
{
    // Every kind other than kMailProgramKind is converted, not only kWebpageKind.
    return Kind == kMailProgramKind ? Target : CodePageToUtf8(Target);
}
