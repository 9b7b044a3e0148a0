#pragma once
#include "storage/account_record.h"
#include "storage/data_file.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Header of Accounts.dat: the common many-records header, then at 29 the start-up
// password as a scrambled 32-byte text field (empty = none). HeaderSize 61.
class TAccountsFileHeader : public TManyRecordsDataFileHeader {
public:
    static constexpr std::int64_t kProgramPasswordOffset = 29;
    static constexpr int kProgramPasswordSize = 32;

    TAccountsFileHeader();

    std::unique_ptr<TDataFileHeader> Clone() const override;
    void Read(TFileStream& stream) override;
    void Write(TFileStream& stream) override;

    std::string ProgramPassword;
};

// Data/Accounts.dat, one record per POP3 account. Names, hosts and user names compare
// without regard to case. The file holds scrambled passwords, so only its owner may
// read it.
class TAccountsFile : public TRandomDataFile {
public:
    explicit TAccountsFile(TOpenFor openFor = TOpenFor::Writing);

    // Every readable account, in file order.
    std::vector<TAccountRecord> ReadAccounts();
    bool AccountExists(std::int32_t id);
    bool FindIdByName(const std::string& name, std::int32_t& id);
    bool FindIdByServerAndUser(const std::string& host, const std::string& user, std::int32_t& id);
    // False, changing nothing, when the name or the server-and-user pair is taken.
    // Removes data files left over from an earlier account with the new number.
    bool AddAccount(TAccountRecord& record);
    // False, changing nothing, when another account has the name or the pair.
    bool UpdateAccount(TAccountRecord& record, std::int32_t id);
    bool DeleteAccount(std::int32_t id);
    // The account's inbox and UIDL files and its attachments folder; failures ignored.
    static void DeleteAccountData(std::int32_t id);
    // Writes only the one Active byte of the record.
    bool SetAccountActive(bool active, std::int32_t id);
    // Empties the mail program or web page of every account that refers to the entry.
    void ClearProgramReference(std::int32_t programId);

    // The start-up password, read and written in place; empty when unreadable.
    std::string ReadProgramPassword();
    void WriteProgramPassword(const std::string& password);

    // name when free, else the e-mail address (or the server) of the account that has
    // it, followed by 1, 2, ... when taken; empty when nothing free fits.
    std::string UniqueAccountName(const std::string& name);

    // Keeps the start-up password when the file still looks like an accounts file.
    void Rebuild(THeaderCheckResult& result) override;

private:
    // The first live account, other than except, that matches; read into record.
    bool FindAccount(const std::function<bool(const TAccountRecord&)>& match, TAccountRecord& record,
                     std::int32_t except);
    bool IsDuplicate(const TAccountRecord& record, std::int32_t except);
};
