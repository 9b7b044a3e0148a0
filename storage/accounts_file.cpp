/*
 * Stores POP3 accounts as Id-keyed records, with the start-up password kept scrambled in the
 * header right after the common many-records fields. Every lookup is a linear scan (First,
 * ReadNext, GoToNext, then EndScan) that skips unreadable records; FindAccount wraps that scan
 * with a predicate and one excluded Id. Adding or updating refuses an account name or incoming
 * host-and-user pair that is already taken. Adding and deleting also remove the account's inbox,
 * UIDL, sent-complaints and attachments data, and deleting forgets both keyring passwords.
 */
#include "storage/accounts_file.h"

#include "app/global_names.h"
#include "app/password_store.h"
#include "app/utilities.h"
#include "platform/mbcs.h"
#include "storage/fixed_text.h"
#include "storage/private_file.h"
#include "storage/sent_complaints_file.h"

#include <filesystem>
#include <limits>

namespace {

// Open counts and lock shared by every TAccountsFile instance, so only the first writer to open
// the file checks its header and may rebuild it.
TFileClassState gAccountsFileState;

// No account has this number (they start at 1).
constexpr std::int32_t kNoAccount = 0;

} // namespace

TAccountsFileHeader::TAccountsFileHeader() : TManyRecordsDataFileHeader("kdmqxaccounts", 1, 0)
{
    // The password field follows the common header, so kProgramPasswordOffset (29) is the common
    // size and the total becomes 29 + 32 = 61.
    HeaderSize += kProgramPasswordSize;
}

std::unique_ptr<TDataFileHeader> TAccountsFileHeader::Clone() const
{
    // A fresh header with an empty ProgramPassword, not a copy; a rebuild therefore writes no
    // password, which is why Rebuild below writes it back afterwards.
    return std::make_unique<TAccountsFileHeader>();
}

void TAccountsFileHeader::Read(TFileStream& stream)
{
    TManyRecordsDataFileHeader::Read(stream);
    // The password is read only when the common part came in whole; otherwise it keeps its
    // previous value.
    if (stream.Good())
        ProgramPassword = ReadScrambledText(stream, kProgramPasswordSize);
}

void TAccountsFileHeader::Write(TFileStream& stream)
{
    TManyRecordsDataFileHeader::Write(stream);
    if (stream.Good())
        WriteScrambledText(stream, ProgramPassword, kProgramPasswordSize);
}

TAccountsFile::TAccountsFile(TOpenFor openFor)
    : TRandomDataFile(AccountsFilePath(), std::make_unique<TAccountsFileHeader>(), std::make_unique<TAccountRecord>(),
                      openFor)
{
    // A newly created file is restricted to its owner before any passwords are written to it.
    if (Created)
        MakePrivateFile(FileName);
    EnterOpenProtocol(gAccountsFileState);
}

bool TAccountsFile::FindAccount(const std::function<bool(const TAccountRecord&)>& match, TAccountRecord& record,
                                std::int32_t except)
{
    // Both exits call EndScan. On false, record holds whatever was read last, not a match.
    First();
    while (!AtEnd()) {
        ReadNext(record);
        // except of kNoAccount excludes nothing, since account numbers start at 1; a failed read
        // stops the scan through FindNext.
        if (Stream.Good() && record.IsValid() && record.Id != except && match(record)) {
            EndScan();
            return true;
        }
        GoToNext();
    }
    EndScan();
    return false;
}

bool TAccountsFile::AccountExists(std::int32_t id)
{
    TAccountRecord record;
    return FindById(record, id);
}

std::vector<TAccountRecord> TAccountsFile::ReadAccounts()
{
    std::vector<TAccountRecord> accounts;
    TAccountRecord record;
    for (First(); !AtEnd(); GoToNext()) {
        ReadNext(record);
        if (Stream.Good() && record.IsValid())
            accounts.push_back(record);
    }
    EndScan();
    return accounts;
}

bool TAccountsFile::FindIdByName(const std::string& name, std::int32_t& id)
{
    TAccountRecord record;
    // The first match in file order wins when several accounts share a name.
    if (!FindAccount([&](const TAccountRecord& r) { return AnsiSameText(r.AccountName, name); }, record, kNoAccount))
        return false;
    id = record.Id;
    return true;
}

bool TAccountsFile::FindIdByServerAndUser(const std::string& host, const std::string& user, std::int32_t& id)
{
    TAccountRecord record;
    auto match = [&](const TAccountRecord& r) {
        return AnsiSameText(r.IncomingHost, host) && AnsiSameText(r.IncomingUserName, user);
    };
    if (!FindAccount(match, record, kNoAccount))
        return false;
    id = record.Id;
    return true;
}

bool TAccountsFile::IsDuplicate(const TAccountRecord& account, std::int32_t except)
{
    TAccountRecord record;
    // Two separate scans: a name clash or a host-and-user clash is enough; except lets an update
    // ignore the account's own record.
    return FindAccount([&](const TAccountRecord& r) { return AnsiSameText(r.AccountName, account.AccountName); },
                       record, except) ||
           FindAccount(
               [&](const TAccountRecord& r) {
                   return AnsiSameText(r.IncomingHost, account.IncomingHost) &&
                          AnsiSameText(r.IncomingUserName, account.IncomingUserName);
               },
               record, except);
}

bool TAccountsFile::AddAccount(TAccountRecord& record)
{
    if (IsDuplicate(record, kNoAccount) || !Add(record))
        return false;
    // Add takes the number from NewId, which can hand out a number that an account deleted and
    // compacted away once had, so stale data under that number is removed here.
    DeleteAccountData(record.Id);
    return true;
}

bool TAccountsFile::UpdateAccount(TAccountRecord& record, std::int32_t id)
{
    if (IsDuplicate(record, id))
        return false;
    // ReplaceById also stamps id into record, so the caller's record leaves with the account's
    // number.
    return ReplaceById(record, id);
}

bool TAccountsFile::DeleteAccount(std::int32_t id)
{
    if (!DeleteById(id))
        return false;
    DeleteAccountData(id);
    // The keyring item names come from a record that holds only the Id, all other fields at their
    // defaults.
    TAccountRecord removed;
    removed.Id = id;
    for (bool outgoing : {false, true})
        ForgetKeyringPassword(removed.PasswordItem(outgoing));
    return true;
}

void TAccountsFile::DeleteAccountData(std::int32_t id)
{
    std::error_code ec;
    // Errors are collected in ec and ignored, so missing files are no failure.
    std::filesystem::remove(InboxFilePath(id), ec);
    std::filesystem::remove(UidlFilePath(id), ec);
    TSentComplaintsFile(id).Clear();
    // The folder name is the attachments folder path followed directly by the number, e.g. id 7
    // gives that path plus "7".
    std::string attachments = HomePath(kAttachmentsFolder) + std::to_string(id);
    if (std::filesystem::is_directory(attachments, ec))
        DeleteFolder(attachments);
}

bool TAccountsFile::SetAccountActive(bool active, std::int32_t id)
{
    // Only a live, readable record is found; deleted accounts give -1 and false.
    std::int64_t start = PositionOfId(id);
    if (start < 0)
        return false;
    Stream.ClearState();
    Stream.Seek(start + TAccountRecord::kActiveOffset);
    Stream.WriteU8(active ? 1 : 0);
    return Stream.Good();
}

void TAccountsFile::ClearProgramReference(std::int32_t programId)
{
    TAccountRecord record;
    First();
    while (!AtEnd()) {
        // The start is taken before ReadNext, which moves on to the next record, so the record can
        // be written back over itself.
        std::int64_t start = Stream.Position();
        ReadNext(record);
        if (Stream.Good() && record.IsValid() &&
            (record.General.StoredMailProgramId == programId || record.StoredWebpageId == programId)) {
            // Each reference is cleared on its own, so a record naming the entry as both mail
            // program and web page loses both.
            if (record.General.StoredMailProgramId == programId)
                record.General.MailProgram.clear();
            if (record.StoredWebpageId == programId)
                record.Webpage.clear();
            Stream.Seek(start);
            record.Write(Stream);
        }
        // Seeks to the next record found during ReadNext, wherever the rewrite left the stream.
        GoToNext();
    }
    EndScan();
}

std::string TAccountsFile::ReadProgramPassword()
{
    Stream.ClearState();
    // Reads the field in place rather than through Header, so it works even when the header as a
    // whole fails to validate.
    Stream.Seek(TAccountsFileHeader::kProgramPasswordOffset);
    std::string password = ReadScrambledText(Stream, TAccountsFileHeader::kProgramPasswordSize);
    return Stream.Good() ? password : std::string();
}

void TAccountsFile::WriteProgramPassword(const std::string& password)
{
    Stream.ClearState();
    Stream.Seek(TAccountsFileHeader::kProgramPasswordOffset);
    WriteScrambledText(Stream, password, TAccountsFileHeader::kProgramPasswordSize);
    // Flushed at once, so the new password is written out before the call returns.
    Stream.Flush();
}

std::string TAccountsFile::UniqueAccountName(const std::string& name)
{
    TAccountRecord holder;
    if (!FindAccount([&](const TAccountRecord& r) { return AnsiSameText(r.AccountName, name); }, holder, kNoAccount))
        return name;
    const std::string base = holder.EmailAddress.empty() ? holder.IncomingHost : holder.EmailAddress;
    const std::size_t limit = TAccountRecord::kAccountNameSize;
    std::string candidate = base;
    std::int32_t i = 0;
    std::int32_t id;
    while (candidate.size() < limit && FindIdByName(candidate, id) && i < std::numeric_limits<std::int32_t>::max()) {
        ++i;
        candidate = base + std::to_string(i);
    }
    // A candidate of 256 bytes or more could not be stored in the 256-byte field, which holds at
    // most 255.
    if (candidate.size() >= limit || i == std::numeric_limits<std::int32_t>::max())
        return std::string();
    return candidate;
}

void TAccountsFile::Rebuild(THeaderCheckResult& result)
{
    std::string password;
    // With a wrong signature the old password is dropped rather than read from a file that may be
    // something else.
    if (!result.WrongSignature) {
        password = ReadProgramPassword();
        if (!password.empty() && !IsEmpty()) {
            // A first record that does not start right after the header means the
            // header itself cannot be trusted.
            Stream.ClearState();
            // The first record must begin exactly at HeaderSize (61); any other begin mark there
            // also drops the password.
            Stream.Seek(Header->HeaderSize);
            if (Stream.ReadU16() != TDataFileRecord::kBeginMark || !Stream.Good())
                password.clear();
        }
    }
    // The base rebuild writes a freshly cloned header with an empty password, so the kept one is
    // written back after it.
    TRandomDataFile::Rebuild(result);
    if (!password.empty())
        WriteProgramPassword(password);
    // The rebuild replaced the file, so the owner-only restriction is applied again.
    MakePrivateFile(FileName);
}
