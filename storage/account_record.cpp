/*
 * Reads and writes one fixed-size record of the accounts data file, field by field in a set order
 * between the base record's header and an end mark, so Read and Write must stay mirror images. The
 * two passwords go through password fields that may keep them in the keyring under item names
 * built from the record's Id. The webpage is stored as a program id resolved through the programs
 * file. A record whose email-address field ends in a non-zero byte is taken to lack the checking
 * fields: they get defaults and are stepped over.
 */
#include "storage/account_record.h"

#include "storage/default_account_properties_file.h"
#include "storage/fixed_text.h"
#include "storage/password_field.h"
#include "storage/programs_file.h"

#include <vector>

namespace {

// The bytes from the reserved text to OwnConnectionSettings.
constexpr std::int64_t kFieldsAfterEmailAddressSize = 3420 - 3356;

} // namespace

TAccountRecord::TAccountRecord()
{
    MinId = 1;
    RecordSize = 3422;
}

std::unique_ptr<TDataFileRecord> TAccountRecord::Clone() const
{
    // Yields a new default record of this type, not a copy of this one's fields.
    return std::make_unique<TAccountRecord>();
}

// Shared by InitFromDefaults and by Read for records without the checking fields.
void TAccountRecord::SetCheckingDefaults()
{
    Reserved.clear();
    OwnCheckingSettings = false;
    TimeCheck = false;
    IntervalMinutes = 10;
    CheckAtSpecifiedTime = false;
    SpecifiedTime = 0;
    CheckOnStartup = true;
    ReservedFlags[0] = ReservedFlags[1] = false;
    OwnConnectionSettings = false;
}

std::string TAccountRecord::PasswordItem(bool outgoing) const
{
    // Id 7 gives "account/7/incoming"; these names link the record to its keyring items, so
    // changing them would leave stored passwords unfound.
    return "account/" + std::to_string(Id) + (outgoing ? "/outgoing" : "/incoming");
}

void TAccountRecord::Read(TFileStream& stream)
{
    TRandomDataFileRecord::Read(stream);
    // After a failed base read, the fields keep their previous values.
    if (!stream.Good())
        return;
    General.Read(stream);
    Active = stream.ReadU8() != 0;
    AccountName = ReadPlainText(stream, kAccountNameSize);
    IncomingHost = ReadPlainText(stream, kHostSize);
    IncomingPort = stream.ReadI32();
    IncomingUserName = ReadPlainText(stream, kUserNameSize);
    TPasswordField incoming = ReadPasswordField(stream, kPasswordSize, PasswordItem(false));
    IncomingPassword = incoming.Text;
    IncomingPasswordInKeyring = incoming.InKeyring;
    IncomingUseSecurePasswordAuth = stream.ReadU8() != 0;
    IncomingSecureConnection = stream.ReadU8() != 0;
    OutgoingSecureConnection = stream.ReadU8() != 0;
    // Kept as a byte, not turned into a bool, so any stored value survives a round trip.
    OutgoingServerRequiresAuthentication = stream.ReadU8();
    OutgoingSameAsIncoming = stream.ReadU8() != 0;
    OutgoingHost = ReadPlainText(stream, kHostSize);
    OutgoingPort = stream.ReadI32();
    OutgoingUserName = ReadPlainText(stream, kUserNameSize);
    TPasswordField outgoing = ReadPasswordField(stream, kPasswordSize, PasswordItem(true));
    OutgoingPassword = outgoing.Text;
    OutgoingPasswordInKeyring = outgoing.InKeyring;
    StoredWebpageId = stream.ReadI32();
    // The webpage is looked up only while the stream is good, so a failed read never resolves a
    // garbage id.
    if (stream.Good())
        LookUpProgram(StoredWebpageId, Webpage, WebpageName);
    RealName = ReadPlainText(stream, kRealNameSize);

    std::vector<char> address(kEmailAddressSize, '\0');
    stream.ReadBytes(address.data(), address.size());
    // The field's last byte doubles as the marker; it is then cleared so the text always ends
    // inside the buffer.
    const bool laterFieldsUnset = address.back() != '\0';
    address.back() = '\0';
    EmailAddress = address.data();
    if (laterFieldsUnset) {
        SetCheckingDefaults();
        // Step over the unset fields so that the end mark is read where it lies and
        // the record keeps its frame.
        stream.SeekRelative(kFieldsAfterEmailAddressSize);
    } else {
        Reserved = ReadPlainText(stream, kReservedSize);
        OwnCheckingSettings = stream.ReadU8() != 0;
        TimeCheck = stream.ReadU8() != 0;
        // Read unsigned and taken as signed: 0xffff becomes -1, and Write casts it back to the
        // same bytes.
        IntervalMinutes = static_cast<std::int16_t>(stream.ReadU16());
        CheckAtSpecifiedTime = stream.ReadU8() != 0;
        SpecifiedTime = stream.ReadDouble();
        CheckOnStartup = stream.ReadU8() != 0;
        ReservedFlags[0] = stream.ReadU8() != 0;
        ReservedFlags[1] = stream.ReadU8() != 0;
        OwnConnectionSettings = stream.ReadU8() != 0;
    }
    ReadEndMark(stream);
}

void TAccountRecord::Write(TFileStream& stream)
{
    TRandomDataFileRecord::Write(stream);
    General.Write(stream);
    stream.WriteU8(Active ? 1 : 0);
    WritePlainText(stream, AccountName, kAccountNameSize);
    WritePlainText(stream, IncomingHost, kHostSize);
    stream.WriteI32(IncomingPort);
    WritePlainText(stream, IncomingUserName, kUserNameSize);
    TPasswordField incoming{IncomingPassword, IncomingPasswordInKeyring};
    WritePasswordField(stream, incoming, kPasswordSize, PasswordItem(false));
    // The flag is taken back from the field after writing, since WritePasswordField may change it.
    IncomingPasswordInKeyring = incoming.InKeyring;
    stream.WriteU8(IncomingUseSecurePasswordAuth ? 1 : 0);
    stream.WriteU8(IncomingSecureConnection ? 1 : 0);
    stream.WriteU8(OutgoingSecureConnection ? 1 : 0);
    stream.WriteU8(OutgoingServerRequiresAuthentication);
    stream.WriteU8(OutgoingSameAsIncoming ? 1 : 0);
    WritePlainText(stream, OutgoingHost, kHostSize);
    stream.WriteI32(OutgoingPort);
    WritePlainText(stream, OutgoingUserName, kUserNameSize);
    TPasswordField outgoing{OutgoingPassword, OutgoingPasswordInKeyring};
    WritePasswordField(stream, outgoing, kPasswordSize, PasswordItem(true));
    OutgoingPasswordInKeyring = outgoing.InKeyring;
    // The id is recomputed from Webpage on every write, so the stored id follows the current page.
    StoredWebpageId = StoredProgramId(kWebpageKind, Webpage);
    stream.WriteI32(StoredWebpageId);
    WritePlainText(stream, RealName, kRealNameSize);
    WritePlainText(stream, EmailAddress, kEmailAddressSize);
    WritePlainText(stream, Reserved, kReservedSize);
    stream.WriteU8(OwnCheckingSettings ? 1 : 0);
    stream.WriteU8(TimeCheck ? 1 : 0);
    stream.WriteU16(static_cast<std::uint16_t>(IntervalMinutes));
    stream.WriteU8(CheckAtSpecifiedTime ? 1 : 0);
    stream.WriteDouble(SpecifiedTime);
    stream.WriteU8(CheckOnStartup ? 1 : 0);
    stream.WriteU8(ReservedFlags[0] ? 1 : 0);
    stream.WriteU8(ReservedFlags[1] ? 1 : 0);
    stream.WriteU8(OwnConnectionSettings ? 1 : 0);
    WriteEndMark(stream);
}

void TAccountRecord::InitFromDefaults()
{
    TDefaultAccountPropertiesFile file;
    TDefaultAccountPropertiesRecord defaults;
    file.ReadRecord(defaults);
    // Defaults come from the default-properties file when it reads well and holds a valid record,
    // else from the built-in set; sound files are expanded in both cases.
    if (file.Stream.Good() && defaults.IsValid())
        General = defaults.General;
    else
        General.SetDefaults();
    General.ExpandSoundFiles();
    Active = true;
    AccountName.clear();
    IncomingHost.clear();
    IncomingUserName.clear();
    IncomingPassword.clear();
    OutgoingHost.clear();
    OutgoingUserName.clear();
    OutgoingPassword.clear();
    Webpage.clear();
    WebpageName.clear();
    RealName.clear();
    EmailAddress.clear();
    IncomingPort = 110;
    OutgoingPort = 25;
    IncomingUseSecurePasswordAuth = false;
    IncomingSecureConnection = false;
    OutgoingSecureConnection = false;
    OutgoingServerRequiresAuthentication = 1;
    OutgoingSameAsIncoming = true;
    SetCheckingDefaults();
}

// Copies every field, Id and keyring flags included, then expands the sound files again as
// InitFromDefaults does.
void TAccountRecord::Assign(const TAccountRecord& other)
{
    *this = other;
    General.ExpandSoundFiles();
}
