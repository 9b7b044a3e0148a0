#pragma once
#include "app/file_stream.h"

#include <array>
#include <cstdint>
#include <string>

// The mail events an account can react to, in the order of their stored blocks.
enum TMailEvent {
    NewMailEvent,
    SuspiciousMailEvent,
    SpamEvent,
    KilledMailEvent,
    FriendMailEvent,
    kMailEventCount
};

// The properties an account shares with the default account properties; stored the
// same way in both files (2115 bytes; offsets as in an account record):
//      7     4  Timeout
//     11     1  ReadMode
//     12     4  Lines
//     16     4  RetrieveAllInfoMaxKB
//     20  5*263 event blocks: PlaySound (1), SoundFile (260), RunMailProgram (1),
//               BrowseWebpage (1)
//   1335     4  MailProgram as a programs-file Id, -1 = none
//   1339     1  ConnectionType
//   1340     1  DialUpIfNotConnected
//   1341   257  DialUpEntry
//   1598   257  DialUpUserName
//   1855   257  DialUpPassword (scrambled)
//   2112     8  reserved text
//   2120     1  OwnDialUpCredentials
//   2121     1  AutoHangUp
class TGeneralAccountProperties {
public:
    static constexpr int kStoredSize = 2115;
    static constexpr int kSoundFileSize = 260;
    static constexpr int kDialUpTextSize = 257;
    static constexpr int kReservedSize = 8;

    struct TEventBlock {
        bool PlaySound = true;
        std::string SoundFile; // a file in Sounds/ is kept as its bare name
        bool RunMailProgram = false;
        bool BrowseWebpage = false;
    };

    TGeneralAccountProperties();

    void SetDefaults();
    // Resolves the stored mail program Id through the programs file.
    void Read(TFileStream& stream);
    // Stores the mail program as the Id of its programs-file entry, adding one when new.
    void Write(TFileStream& stream);

    // The event's sound: a bare name is a file of the home's Sounds/ folder.
    std::string SoundFile(int event) const;
    // A path in the home's Sounds/ folder is kept as its bare name.
    void SetSoundFile(int event, const std::string& path);
    // Every bare sound name turned into its full path.
    void ExpandSoundFiles();
    void CopyEventsFrom(const TGeneralAccountProperties& other);

    std::int32_t Timeout = 60; // seconds
    // 0 whole message up to RetrieveAllInfoMaxKB, else the first Lines lines;
    // 1 the first Lines lines; 2 header only; 3 whole message
    std::uint8_t ReadMode = 0;
    std::int32_t Lines = 100;
    std::int32_t RetrieveAllInfoMaxKB = 10;
    std::array<TEventBlock, kMailEventCount> Events;
    std::string MailProgram;     // target of a mail-program entry of the programs file
    std::string MailProgramName; // not stored: that entry's name
    std::int32_t StoredMailProgramId = -1; // not stored: the Id last read or written
    std::uint8_t ConnectionType = 0;       // 0 direct, 1 dial-up
    bool DialUpIfNotConnected = false;
    std::string DialUpEntry;
    std::string DialUpUserName;
    std::string DialUpPassword;
    std::string Reserved;
    bool OwnDialUpCredentials = false;
    bool AutoHangUp = false;
};
