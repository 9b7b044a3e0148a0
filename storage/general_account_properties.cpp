/*
 * Holds an account's general properties and moves them to and from their fixed 2115-byte stored
 * layout. Read and Write go field by field in the stored order, with the dial-up password
 * scrambled. Sound files in the home's Sounds folder are stored as bare names and expanded when
 * asked for. The mail program is stored as the Id of a programs-file entry: the Id is looked up on
 * read, and the entry is found or added on write.
 */
#include "storage/general_account_properties.h"

#include "app/global_names.h"
#include "storage/fixed_text.h"
#include "storage/programs_file.h"

namespace {

// One default sound per event, in TMailEvent order.
constexpr const char* kDefaultSoundFiles[kMailEventCount] = {"New mail 1.wav", "Possible spam 1.wav", "Spam 1.wav",
                                                              "Killed spam 1.wav", "Friend 1.wav"};

std::string SoundsFolder()
{
    return HomePath(kSoundsFolder);
}

// Paths are case-sensitive here, so the folder must match exactly.
std::string ShortSoundFile(const std::string& path)
{
    const std::string folder = SoundsFolder();
    // A path is shortened only when its last slash ends exactly the Sounds folder's path. So a
    // file directly in that folder becomes its bare name, while a file in a subfolder or anywhere
    // else keeps its full path.
    std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash + 1 == folder.size() && path.compare(0, slash + 1, folder) == 0)
        return path.substr(slash + 1);
    return path;
}

std::string FullSoundFile(const std::string& name)
{
    // An empty name stays empty, so a blank sound field does not turn into the folder path, and a
    // name containing a slash is already a full path.
    if (name.empty() || name.find('/') != std::string::npos)
        return name;
    return SoundsFolder() + name;
}

} // namespace

TGeneralAccountProperties::TGeneralAccountProperties()
{
    SetDefaults();
}

void TGeneralAccountProperties::SetDefaults()
{
    Timeout = 60;
    ReadMode = 0;
    Lines = 100;
    RetrieveAllInfoMaxKB = 10;
    for (int i = 0; i < kMailEventCount; ++i)
        Events[i] = TEventBlock{true, kDefaultSoundFiles[i], false, false};
    MailProgram.clear();
    MailProgramName.clear();
    StoredMailProgramId = -1;
    ConnectionType = 0;
    DialUpIfNotConnected = false;
    DialUpEntry.clear();
    DialUpUserName.clear();
    DialUpPassword.clear();
    Reserved.clear();
    OwnDialUpCredentials = false;
    AutoHangUp = false;
}

void TGeneralAccountProperties::Read(TFileStream& stream)
{
    Timeout = stream.ReadI32();
    ReadMode = stream.ReadU8();
    Lines = stream.ReadI32();
    RetrieveAllInfoMaxKB = stream.ReadI32();
    for (TEventBlock& e : Events) {
        e.PlaySound = stream.ReadU8() != 0;
        e.SoundFile = ReadPlainText(stream, kSoundFileSize);
        e.RunMailProgram = stream.ReadU8() != 0;
        e.BrowseWebpage = stream.ReadU8() != 0;
    }
    StoredMailProgramId = stream.ReadI32();
    // The Id is resolved only while the stream is still good, so a failed read does not look up a
    // garbage Id.
    if (stream.Good())
        LookUpProgram(StoredMailProgramId, MailProgram, MailProgramName);
    ConnectionType = stream.ReadU8();
    DialUpIfNotConnected = stream.ReadU8() != 0;
    DialUpEntry = ReadPlainText(stream, kDialUpTextSize);
    DialUpUserName = ReadPlainText(stream, kDialUpTextSize);
    DialUpPassword = ReadScrambledText(stream, kDialUpTextSize);
    Reserved = ReadPlainText(stream, kReservedSize);
    OwnDialUpCredentials = stream.ReadU8() != 0;
    AutoHangUp = stream.ReadU8() != 0;
}

void TGeneralAccountProperties::Write(TFileStream& stream)
{
    stream.WriteI32(Timeout);
    stream.WriteU8(ReadMode);
    stream.WriteI32(Lines);
    stream.WriteI32(RetrieveAllInfoMaxKB);
    for (const TEventBlock& e : Events) {
        stream.WriteU8(e.PlaySound ? 1 : 0);
        // Write shortens each name itself, so full paths left by ExpandSoundFiles or set directly
        // on Events are stored as bare names again.
        WritePlainText(stream, ShortSoundFile(e.SoundFile), kSoundFileSize);
        stream.WriteU8(e.RunMailProgram ? 1 : 0);
        stream.WriteU8(e.BrowseWebpage ? 1 : 0);
    }
    // StoredProgramId can add an entry to the programs file, so writing this record may change
    // that file as well; the Id is kept for later comparisons such as ClearMailProgramReference.
    StoredMailProgramId = StoredProgramId(kMailProgramKind, MailProgram);
    stream.WriteI32(StoredMailProgramId);
    stream.WriteU8(ConnectionType);
    stream.WriteU8(DialUpIfNotConnected ? 1 : 0);
    WritePlainText(stream, DialUpEntry, kDialUpTextSize);
    WritePlainText(stream, DialUpUserName, kDialUpTextSize);
    WriteScrambledText(stream, DialUpPassword, kDialUpTextSize);
    WritePlainText(stream, Reserved, kReservedSize);
    stream.WriteU8(OwnDialUpCredentials ? 1 : 0);
    stream.WriteU8(AutoHangUp ? 1 : 0);
}

std::string TGeneralAccountProperties::SoundFile(int event) const
{
    // event must be a TMailEvent below kMailEventCount, as it indexes Events directly.
    return FullSoundFile(Events[static_cast<std::size_t>(event)].SoundFile);
}

void TGeneralAccountProperties::SetSoundFile(int event, const std::string& path)
{
    Events[static_cast<std::size_t>(event)].SoundFile = ShortSoundFile(path);
}

void TGeneralAccountProperties::ExpandSoundFiles()
{
    for (TEventBlock& e : Events)
        e.SoundFile = FullSoundFile(e.SoundFile);
}

void TGeneralAccountProperties::CopyEventsFrom(const TGeneralAccountProperties& other)
{
    // The blocks are copied as held, bare or expanded sound names alike.
    Events = other.Events;
}
