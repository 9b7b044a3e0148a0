#pragma once
#include "filtering/learned_model.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TMessageRecord;

// The learned filter's settings (section LearnedFilter of the settings file).
struct TLearnedSettings {
    bool Active = true;
    int SuspiciousPercent = 50;
    int SpamPercent = 60;
    int KillPercent = 99;
    // Killing is the user's choice, off until switched on.
    bool Kill = false;
};

// Main thread (the settings file).
TLearnedSettings ReadLearnedSettings();

// What the learned filter decides for a spam probability: an action code
// (suspicious, spam or kill) or kNoMatch.
std::uint8_t LearnedAction(double probability, const TLearnedSettings& settings);
// The reason stored with a message it marked: "学习过滤：垃圾邮件可能性 98%".
std::string LearnedReason(double probability);

// The home's model as its file holds it: read the first time it is asked for, and
// again only when the file changed. A missing file is an untrained model; a damaged one
// too, with one line in the troubleshooting log. Any thread.
std::shared_ptr<const TLearnedModel> CurrentLearnedModel();

// What one learning run did.
struct TLearnTally {
    int Learned = 0;
    int Moved = 0;
    int Known = 0;
};

// One learning run: holds the model (other runs of this process wait), learns message
// after message, and writes the file once at Commit. Runs on a worker or the command
// line, never on the window's thread.
class TLearnSession {
public:
    TLearnSession();
    ~TLearnSession();
    TLearnSession(const TLearnSession&) = delete;
    TLearnSession& operator=(const TLearnSession&) = delete;

    void Learn(const TMessageRecord& message, bool spam);
    // Learns what LearnedFeatures gave for a message with that digest.
    void Learn(const std::vector<std::uint32_t>& features, std::uint64_t digest, bool spam);
    // Forgets everything learned, before and in this run.
    void Reset();
    // Writes the file (new file, then renamed over the old) and makes it current.
    // False with the reason when it could not be written.
    bool Commit(std::string& error);

    const TLearnTally& Tally() const { return Counts; }
    const TLearnedModel& Model() const { return *Working; }

private:
    std::unique_lock<std::mutex> Lock;
    std::shared_ptr<TLearnedModel> Working;
    TLearnTally Counts;
};

// The learned filter file's size in bytes; 0 when there is none.
std::uint64_t LearnedFileBytes();
