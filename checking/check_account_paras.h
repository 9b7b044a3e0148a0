#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One message to delete on the server, with the action that goes with the kill.
struct TKillMessagePara {
    std::string Uidl;                  // the key of the list (compared case-sensitively)
    std::int32_t MessagePosition = -1; // record position in the inbox file; negative when unknown
    std::int8_t Action = 3;            // 3 kill, 4 complain then kill, 5 error message then kill
    std::uint16_t Recipients = 0;      // recipient flags of the complaint or error message
};

// One complaint or error message to send about a stored message.
struct TSendComplaintMessagePara {
    bool IsErrorMessage = false;
    std::int32_t MessagePosition = -1;
    std::string Recipients;   // one address or an address list
    std::string TemplateFile; // full path of the template
};

// One stored message to forward.
struct TForwardMessagePara {
    std::int32_t MessagePosition = -1;
    std::string To; // "name <address>" items joined with ", "
    std::string Cc; // may be empty
    bool IncludeAttachments = false;
    bool ReportSpam = false;
    bool UseSMTPRelay = false;
};

// One known message to read again.
struct TRetrieveMessagePara {
    std::string Uidl; // the key of the list (compared case-sensitively)
    std::int32_t MessagePosition = -1;
    std::uint8_t ReadMode = 0; // 0 whole up to the size limit, 1 first Lines lines, 2 headers, 3 whole
    std::int32_t Lines = 0;
};

// What a request is mostly about; it picks the words of progress and summary texts.
enum class TCheckRequestKind { Forwarding, Complaints, Clearing, Killing, Checking };

// The work one check thread does for one account. Every list entry goes in through an
// add-if-absent operation, so a list never holds two entries with the same key.
class TCheckAccountParas {
public:
    TCheckAccountParas(std::int32_t accountId, bool checkMail, bool clearServerInbox);
    TCheckAccountParas(const TCheckAccountParas& other);
    TCheckAccountParas& operator=(const TCheckAccountParas& other);

    std::int32_t AccountId;
    bool CheckMail;        // run a POP3 session (kills and retrieves need one)
    bool ClearServerInbox; // delete every message found on the server

    // Each appends the entry unless one with the same key is there. Keys: kill and
    // retrieve by Uidl; complaint by position, Recipients (any case) and TemplateFile (a
    // path, compared as the platform does); forward by position, To and Cc (any case) and
    // its three flags.
    void AddKill(const TKillMessagePara& kill);
    void AddComplaint(const TSendComplaintMessagePara& complaint);
    void AddForward(const TForwardMessagePara& forward);
    void AddRetrieve(const TRetrieveMessagePara& retrieve);

    // Flags of other turn on (never off) and its entries are added in list order.
    void Merge(const TCheckAccountParas& other);

    // The kill's action, or -1 with position -1 and recipients 0 when there is none.
    std::int8_t FindKill(const std::string& uidl, std::int32_t& messagePosition, std::uint16_t& recipients) const;
    void RemoveKill(const std::string& uidl);
    // False with position -1, mode 255 and lines -1 when there is none.
    bool FindRetrieve(const std::string& uidl, std::int32_t& messagePosition, std::uint8_t& readMode,
                      std::int32_t& lines) const;

    bool HasKills() const { return !KillList.empty(); }
    bool HasComplaints() const { return !ComplaintList.empty(); }
    bool HasForwards() const { return !ForwardList.empty(); }
    bool HasRetrieves() const { return !RetrieveList.empty(); }

    const std::vector<TKillMessagePara>& KillMessages() const { return KillList; }
    const std::vector<TSendComplaintMessagePara>& SendComplaintMessages() const { return ComplaintList; }
    const std::vector<TForwardMessagePara>& ForwardMessages() const { return ForwardList; }
    const std::vector<TRetrieveMessagePara>& RetrieveMessages() const { return RetrieveList; }

    TCheckRequestKind Kind() const;

private:
    void AddEntriesOf(const TCheckAccountParas& other);

    std::vector<TKillMessagePara> KillList;
    std::vector<TSendComplaintMessagePara> ComplaintList;
    std::vector<TForwardMessagePara> ForwardList;
    std::vector<TRetrieveMessagePara> RetrieveList;
};
