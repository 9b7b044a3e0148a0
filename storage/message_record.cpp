#include "storage/message_record.h"

std::unique_ptr<TDataFileRecord> TMessageRecord::Clone() const { return std::make_unique<TMessageRecord>(); }
void TMessageRecord::Read(TFileStream& stream) { ReadSelected(stream, 31); }
void TMessageRecord::Write(TFileStream& stream) { TSequentialDataFileRecord::Write(stream); WriteEndMark(stream); }
void TMessageRecord::Skip(TFileStream& stream) { ReadSelected(stream, 0); }
bool TMessageRecord::IsStatusValid() const { return Status <= kKilledFolder || Status == kDeleted; }
void TMessageRecord::ReadSelected(TFileStream& stream, int) { TSequentialDataFileRecord::Read(stream); ReadEndMark(stream); }
void TMessageRecord::SetUidl(const std::string& uidl) { UidlValue = uidl; }
void TMessageRecord::SetRuleDescription(const std::string& text) { RuleDescriptionValue = text; }
void TMessageRecord::SetHeaderText(const std::string& text) { HeaderTextValue = text; HeaderList.Parse(text); }
void TMessageRecord::AddTextPart(const TTextPartInfo& info) { TextPartList.push_back(info); }
void TMessageRecord::AddAttachmentPart(const TAttachmentPartInfo& info) { AttachmentList.push_back(info); }
void TMessageRecord::ClearParts() { TextPartList.clear(); AttachmentList.clear(); }
std::string TMessageRecord::PartContentType(const TTextPartInfo&) const { return {}; }
std::string TMessageRecord::PreferredText() const { return {}; }
std::string TMessageRecord::AllText() const { return {}; }
std::string TMessageRecord::CompressedText() const { return {}; }
std::string TMessageRecord::FormattedPreferredText() const { return {}; }
std::string TMessageRecord::FullText() const { return {}; }
std::string TMessageRecord::FormattedFullText() const { return {}; }
bool TMessageRecord::HasCompressibleText() const { return false; }
bool TMessageRecord::HasFormattableText() const { return false; }
void TMessageRecord::ReadFixed(TFileStream&) {}
bool TMessageRecord::ReadLengthTables(TFileStream&) { return false; }
std::string TMessageRecord::BuildFullText(bool) const { return {}; }
