#pragma once
#include "app/date_time.h"
#include "storage/data_file_record.h"
#include "storage/general_account_properties.h"

#include <cstdint>
#include <string>

// One POP3 account of Accounts.dat; Id is the account number. Stored layout (offsets
// from the record start; texts zero-padded, at most their size - 1 bytes):
//      0     2  begin mark
//      2     1  status
//      3     4  Id
//      7  2115  general properties
//   2122     1  Active
//   2123   256  AccountName
//   2379   128  IncomingHost
//   2507     4  IncomingPort
//   2511   128  IncomingUserName
//   2639    64  IncomingPassword (scrambled, or kept in the keyring: storage/password_field.h)
//   2703     1  IncomingUseSecurePasswordAuth
//   2704     1  IncomingSecureConnection
//   2705     1  OutgoingSecureConnection
//   2706     1  OutgoingServerRequiresAuthentication
//   2707     1  OutgoingSameAsIncoming
//   2708   128  OutgoingHost
//   2836     4  OutgoingPort
//   2840   128  OutgoingUserName
//   2968    64  OutgoingPassword (scrambled)
//   3032     4  Webpage as a programs-file Id, -1 = none
//   3036   128  RealName
//   3164   192  EmailAddress (a nonzero byte 191 marks the later fields as unset)
//   3356    47  reserved text
//   3403     1  OwnCheckingSettings
//   3404     1  TimeCheck
//   3405     2  IntervalMinutes
//   3407     1  CheckAtSpecifiedTime
//   3408     8  SpecifiedTime
//   3416     1  CheckOnStartup
//   3417     2  reserved flags
//   3419     1  OwnConnectionSettings
//   3420     2  end mark
class TAccountRecord : public TRandomDataFileRecord {
public:
    static constexpr std::int64_t kActiveOffset = 2122;
    static constexpr int kAccountNameSize = 256;
    static constexpr int kHostSize = 128;
    static constexpr int kUserNameSize = 128;
    static constexpr int kPasswordSize = 64;
    static constexpr int kRealNameSize = 128;
    static constexpr int kEmailAddressSize = 192;
    static constexpr int kReservedSize = 47;

    TAccountRecord();

    std::unique_ptr<TDataFileRecord> Clone() const override;
    void Read(TFileStream& stream) override;
    void Write(TFileStream& stream) override;

    // The record a new account starts from: the default account properties and the
    // dialog defaults.
    void InitFromDefaults();
    // The keyring item of the account's incoming or outgoing password.
    std::string PasswordItem(bool outgoing) const;
    // Every field, with bare sound names turned into full paths.
    void Assign(const TAccountRecord& other);

    TGeneralAccountProperties General;
    bool Active = true;
    std::string AccountName;
    std::string IncomingHost;
    std::int32_t IncomingPort = 110;
    std::string IncomingUserName;
    std::string IncomingPassword;
    bool IncomingUseSecurePasswordAuth = false;
    bool IncomingSecureConnection = false;
    bool OutgoingSecureConnection = false;
    std::uint8_t OutgoingServerRequiresAuthentication = 1;
    bool OutgoingSameAsIncoming = true;
    std::string OutgoingHost;
    std::int32_t OutgoingPort = 25;
    std::string OutgoingUserName;
    std::string OutgoingPassword;
    // Not stored as such: the file marks the password as kept in the desktop keyring.
    bool IncomingPasswordInKeyring = false;
    bool OutgoingPasswordInKeyring = false;
    std::string Webpage;     // target of a web-page entry of the programs file
    std::string WebpageName; // not stored: that entry's name
    std::int32_t StoredWebpageId = -1; // not stored: the Id last read or written
    std::string RealName;
    std::string EmailAddress;
    std::string Reserved;
    bool OwnCheckingSettings = false;
    bool TimeCheck = false;
    std::int16_t IntervalMinutes = 10;
    bool CheckAtSpecifiedTime = false;
    TDateTime SpecifiedTime = 0; // only the time of day counts
    bool CheckOnStartup = true;
    bool ReservedFlags[2] = {false, false};
    bool OwnConnectionSettings = false;

private:
    // The fields after the e-mail address, as a record without them holds them.
    void SetCheckingDefaults();
};
